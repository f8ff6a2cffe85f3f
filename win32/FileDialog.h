#pragma once

// OpenDialog1 and SaveDialog1: the system's file dialogs with the options the program always
// uses (resizable, no read-only box, no extension added, no question before replacing a file,
// no check that it exists). Each remembers the name last chosen in it and offers it next time;
// a cancel leaves it as it was.

#include <windows.h>

#include <optional>
#include <string>

class FileDialog {
public:
    enum class Kind { Open, Save };

    // `filter` is the dialog's list of description and pattern pairs, each string ended by a
    // zero character and the list by one more.
    FileDialog(Kind kind, const wchar_t* filter);

    void setInitialFolder(std::wstring folder) { m_initialFolder = std::move(folder); }
    [[nodiscard]] const std::wstring& fileName() const { return m_fileName; }

    // Shows the dialog, modal to `owner`: the chosen name, or nothing on a cancel.
    std::optional<std::wstring> execute(HWND owner);

private:
    Kind m_kind;
    const wchar_t* m_filter;
    std::wstring m_initialFolder;
    std::wstring m_fileName;
};
