#pragma once

// The folder chooser of a collection: the system's folder dialog (IFileOpenDialog picking
// folders), on Windows XP the shell's folder browser, with the title it is given. It starts in the
// folder set with setInitialFolder the first time and in the folder last chosen in it after that;
// that folder is kept in memory only, so every run starts again where it was set. The dialog needs
// COM on the calling thread (OleInitialize at the program's start).

#include <windows.h>

#include <optional>
#include <string>
#include <utility>

class FolderChooser {
public:
    explicit FolderChooser(std::wstring title) : m_title(std::move(title)) {}

    void setInitialFolder(std::wstring folder) { m_folder = std::move(folder); }

    // Shows the dialog, modal to `owner`: the chosen folder, or nothing on a cancel.
    std::optional<std::wstring> execute(HWND owner);

private:
    std::wstring m_title;
    std::wstring m_folder;
};
