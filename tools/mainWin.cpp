// pkm2tac's start on Windows: the arguments arrive as UTF-16 (split by ArgumentsOfCommandLine,
// which takes "C:\Saves\" as cmd's completion types it) and are handed on as UTF-8, and
// the UTF-8 output reaches a console as UTF-16 through WriteConsoleW, so that every character
// of a file name shows whatever the console's code page; redirected to a file or a pipe it
// stays UTF-8, byte for byte what pkm2tac prints on other systems.

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <iostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "CommandLine.h"
#include "Pkm2tac.h"
#include "velloquin/Utf8.h"
#include "velloquin/WideText.h"

namespace {

// The length of the longest prefix of text that ends with a whole UTF-8 character.
std::size_t wholeCharacters(std::string_view text) {
    std::size_t end = text.size();
    std::size_t continuation = 0;
    while (end > 0 && continuation < 3 && velloquin::IsUtf8Continuation(text[end - 1])) {
        --end;
        ++continuation;
    }
    if (end == 0) {
        return text.size();
    }
    const std::size_t needed = velloquin::Utf8LengthAnnouncedBy(text[end - 1]) - 1;
    return needed > continuation ? end - 1 : text.size();
}

// Standard output or error, written a line at a time.
class StandardStream : public std::streambuf {
public:
    explicit StandardStream(DWORD which) : m_handle(GetStdHandle(which)) {
        DWORD mode = 0;
        m_console = GetConsoleMode(m_handle, &mode) != 0;
    }
    StandardStream(const StandardStream&) = delete;
    StandardStream& operator=(const StandardStream&) = delete;
    ~StandardStream() override { writeOut(m_pending); }

protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) {
            return sync() == 0 ? traits_type::not_eof(c) : traits_type::eof();
        }
        m_pending += traits_type::to_char_type(c);
        if (c == '\n' && sync() != 0) {
            return traits_type::eof();
        }
        return c;
    }

    // A console is given whole characters only; the bytes of one cut in two wait.
    int sync() override {
        const std::size_t ready = m_console ? wholeCharacters(m_pending) : m_pending.size();
        if (!writeOut(std::string_view(m_pending).substr(0, ready))) {
            return -1;
        }
        m_pending.erase(0, ready);
        return 0;
    }

private:
    bool writeOut(std::string_view text) {
        return m_console ? writeToConsole(text) : writeBytes(text);
    }

    bool writeToConsole(std::string_view text) {
        const std::wstring wide = velloquin::WideText(text);
        const auto length = static_cast<int>(wide.size());
        for (int done = 0; done < length;) {
            DWORD written = 0;
            if (WriteConsoleW(m_handle, wide.data() + done, static_cast<DWORD>(length - done),
                              &written, nullptr) == FALSE ||
                written == 0) {
                return false;
            }
            done += static_cast<int>(written);
        }
        return true;
    }

    bool writeBytes(std::string_view text) {
        while (!text.empty()) {
            DWORD written = 0;
            if (WriteFile(m_handle, text.data(), static_cast<DWORD>(text.size()), &written,
                          nullptr) == FALSE ||
                written == 0) {
                return false;
            }
            text.remove_prefix(written);
        }
        return true;
    }

    HANDLE m_handle;
    bool m_console = false;
    std::string m_pending;
};

// The width of the console standard error goes to, 0 when it goes elsewhere.
int errorConsoleColumns() {
    CONSOLE_SCREEN_BUFFER_INFO console{};
    if (GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &console) == FALSE) {
        return 0;
    }
    return console.srWindow.Right - console.srWindow.Left + 1;
}

std::atomic<bool> interruptedByConsole{false};
// Set once the run has ended, its output written; the status it ended with.
HANDLE runEnded = nullptr;
std::atomic<int> endStatus{velloquin::kExitInterrupted};

// Ctrl+C, Ctrl+Break and a closed console end the run between two files, with its log complete
// and a last line that says so. A closed console ends the process as soon as this returns, so it
// waits (within the few seconds Windows grants) for the run to end first.
BOOL WINAPI noteInterruption(DWORD event) {
    interruptedByConsole = true;
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
        WaitForSingleObject(runEnded, 4500);
        ExitProcess(static_cast<UINT>(endStatus.load()));
    }
    return TRUE;
}

}  // namespace

int wmain(int /*argc*/, wchar_t* /*argv*/[]) {
    std::vector<std::string> args;
    for (const std::wstring& word : velloquin::ArgumentsOfCommandLine(GetCommandLineW())) {
        args.push_back(velloquin::Utf8FromWide(word));
    }
    StandardStream outStream(STD_OUTPUT_HANDLE);
    StandardStream errStream(STD_ERROR_HANDLE);
    std::ostream out(&outStream);
    std::ostream err(&errStream);
    velloquin::Terminals terminals;
    terminals.errColumns = errorConsoleColumns();
    terminals.interrupted = [] { return interruptedByConsole.load(); };
    runEnded = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(noteInterruption, TRUE);
    // A list on standard input is read as it is: text mode would end it at a Ctrl+Z byte.
    _setmode(_fileno(stdin), _O_BINARY);
    const int status = velloquin::RunPkm2tac(args, std::cin, out, err, terminals);
    err.flush();
    endStatus = status;
    SetEvent(runEnded);
    return status;
}
