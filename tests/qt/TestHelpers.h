#pragma once

// Helpers for the widget tests: finding components by their names, answering modal windows
// that a command opens, byte strings and the example match.

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// The child of root with this object name and type; throws (failing the test) when missing.
template <typename T>
T* Component(const QObject& root, const char* name) {
    T* found = root.findChild<T*>(QString::fromLatin1(name));
    if (found == nullptr) {
        throw std::runtime_error(std::string("no component named ") + name);
    }
    return found;
}

// Hands the next modal window to answer once it is open, so that a test can look at it and
// close it. Create it before the command that opens the window; it watches until destroyed.
class ModalWatcher {
public:
    explicit ModalWatcher(std::function<void(QWidget*)> answer);

private:
    QTimer m_timer;
    std::function<void(QWidget*)> m_answer;
};

// What an error box showed before the watcher pressed its OK button.
struct ShownError {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QWidget* owner = nullptr;
};

// Records the next error box and presses its OK button.
class ErrorBoxWatcher {
public:
    ErrorBoxWatcher();
    [[nodiscard]] const std::optional<ShownError>& shown() const { return m_shown; }

private:
    std::optional<ShownError> m_shown;
    ModalWatcher m_watcher;
};

using Bytes = std::vector<std::uint8_t>;

// The example match: two tactic blocks, at offsets 1541 and 3624.
QString SampleMatchPath();
