#pragma once

// The open and save dialogs of the main window, and the folder chooser of a collection. Each
// remembers the last name chosen in it and offers it the next time it is shown (the folder
// chooser starts in the folder last chosen); a cancel changes nothing. The dialogs accept names
// of files that do not exist yet, add no extension and never ask before replacing a file: the
// tactic file writer replaces files atomically, so the old file is safe until the new one is
// complete.

#include <QString>
#include <QWidget>
#include <deque>
#include <optional>

class FileDialog {
public:
    enum class Kind { Open, Save, Folder };

    // filter uses Qt's syntax, for instance "FM'05 Matches (*.pkm)"; a folder chooser takes its
    // title there instead. The dialog is modal over parent.
    FileDialog(QWidget* parent, Kind kind, QString filter);

    void setInitialFolder(const QString& folder) { m_initialFolder = folder; }
    [[nodiscard]] const QString& initialFolder() const { return m_initialFolder; }

    // The name the dialog offers next time, as if the user had chosen it there.
    [[nodiscard]] const QString& fileName() const { return m_fileName; }

    // Shows the dialog and waits for the user: the chosen file name, or nothing on cancel.
    std::optional<QString> execute();

    // For tests: the next execute() takes this answer instead of showing the dialog, exactly as
    // if the user had given it. Answers queue up in order.
    void answerNextWith(std::optional<QString> answer);

private:
    [[nodiscard]] std::optional<QString> askUser() const;
    [[nodiscard]] std::optional<QString> askForFolder() const;

    QWidget* m_parent;
    Kind m_kind;
    QString m_filter;
    QString m_initialFolder;
    QString m_fileName;
    std::deque<std::optional<QString>> m_queuedAnswers;
};
