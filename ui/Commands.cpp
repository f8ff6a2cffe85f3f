/*
 * Runs a command and turns whatever it throws into a modal message, using the exception's own text
 * where it has one.
 */
#include "Commands.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <exception>

#include "ErrorText.h"

void RunCommand(QWidget* owner, const std::function<void()>& command) {
    try {
        command();
    } catch (const std::exception& error) {
        ShowErrorBox(owner, error.what());
    } catch (...) {
        // Something thrown that is not a std::exception carries no text to show.
        ShowErrorBox(owner, "Unexpected error");
    }
}

void ShowErrorBox(QWidget* owner, std::string_view message) {
    QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(),
                    QString::fromStdString(WithFullStop(message)), QMessageBox::Ok, owner);
    box.exec();
}
