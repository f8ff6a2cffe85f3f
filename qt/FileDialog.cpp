/*
 * Gets a file or folder name from Qt's dialogs, or from an answer queued beforehand. execute()
 * picks the source, and askUser() hands folder requests on to askForFolder(). Both sources meet
 * again in execute(), the one place that records the name the next dialog offers.
 */
#include "FileDialog.h"

#include <QFileDialog>
#include <utility>

FileDialog::FileDialog(QWidget* parent, Kind kind, QString filter)
    : m_parent(parent), m_kind(kind), m_filter(std::move(filter)) {}

std::optional<QString> FileDialog::execute() {
    std::optional<QString> chosen;
    // A queued nullopt is still an answer: it counts as a cancel and no dialog is shown.
    if (m_queuedAnswers.empty()) {
        chosen = askUser();
    } else {
        chosen = std::move(m_queuedAnswers.front());
        m_queuedAnswers.pop_front();
    }
    // A cancel, shown or queued, leaves the last accepted name in place.
    if (chosen) {
        m_fileName = *chosen;
    }
    return chosen;
}

void FileDialog::answerNextWith(std::optional<QString> answer) {
    m_queuedAnswers.push_back(std::move(answer));
}

std::optional<QString> FileDialog::askUser() const {
    if (m_kind == Kind::Folder) {
        return askForFolder();
    }
    QFileDialog dialog(m_parent, QString(), m_initialFolder, m_filter);
    dialog.setAcceptMode(m_kind == Kind::Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // The filter shows its description alone, "FM'05 Matches", not the pattern after it.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    // Comes after the initial folder, so a remembered path takes the dialog to its own folder
    // instead.
    if (!m_fileName.isEmpty()) {
        dialog.selectFile(m_fileName);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().constFirst();
}

std::optional<QString> FileDialog::askForFolder() const {
    QFileDialog dialog(m_parent, m_filter, m_fileName.isEmpty() ? m_initialFolder : m_fileName);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().constFirst();
}
