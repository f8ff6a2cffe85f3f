#include "CommandLineOutput.h"

#include <windows.h>
// shellapi.h needs windows.h before it.
#include <shellapi.h>

#include <string_view>

#include "WindowTexts.h"
#include "velloquin/WideText.h"

namespace {

// UTF-16 to a console, whatever its code page; the UTF-8 bytes as they are to a file or a pipe,
// as pkm2tac writes them.
bool writeTo(HANDLE handle, const std::string& text) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD mode = 0;
    DWORD written = 0;
    if (GetConsoleMode(handle, &mode) != 0) {
        const std::wstring wide = velloquin::WideText(text);
        return WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written,
                             nullptr) != 0;
    }
    return WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) !=
               0 &&
           written == text.size();
}

// The console of the program that started this one (cmd, PowerShell), if it has one.
bool writeToParentConsole(const std::string& text) {
    if (AttachConsole(ATTACH_PARENT_PROCESS) == 0) {
        return false;
    }
    HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
    const bool written = writeTo(console, text);
    if (console != INVALID_HANDLE_VALUE) {
        CloseHandle(console);
    }
    FreeConsole();
    return written;
}

}  // namespace

std::vector<std::string> CommandLineArguments() {
    std::vector<std::string> arguments;
    int count = 0;
    LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
    if (words == nullptr) {
        return arguments;
    }
    for (int i = 1; i < count; ++i) {
        arguments.push_back(velloquin::Utf8FromWide(words[i]));
    }
    LocalFree(static_cast<HLOCAL>(words));
    return arguments;
}

int PrintOutsideAWindow(const velloquin::PrintAndExit& printed) {
    const bool isError = printed.exitStatus != 0;
    if (writeTo(GetStdHandle(isError ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE), printed.text) ||
        writeToParentConsole(printed.text)) {
        return printed.exitStatus;
    }
    // The help's 80 columns would be wrapped once more by the box; a usage error is two short
    // lines.
    const std::string shown = isError ? printed.text : velloquin::ForAMessageBox(printed.text);
    MessageBoxW(nullptr, velloquin::WideText(shown).c_str(),
                velloquin::WideText(velloquin::kApplicationTitle).c_str(),
                static_cast<UINT>(MB_OK | (isError ? MB_ICONERROR : MB_ICONINFORMATION)));
    return printed.exitStatus;
}
