/*
 * Runs a program through CreateProcessW, which takes one command line instead of a list, so the
 * arguments are quoted and joined first. The child writes to files through inherited handles; they
 * are read back once it has ended, while the temporary folder still exists.
 */
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <chrono>
#include <stdexcept>

#include "RunProgram.h"
#include "TempDir.h"

namespace velloquin {

namespace {

// One argument as the C runtime's command-line parser reads it back: quoted when it holds
// blanks or quotes, with backslashes doubled where they precede a quote.
std::wstring quotedArgument(const std::wstring& argument) {
    // An empty argument must be quoted too, or it would vanish from the command line.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        return argument;
    }
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are held back until the next character is known. Before a quote, one
        // backslash becomes 2 * 1 + 1 = 3: two that read back as one, and one that escapes the
        // quote. Before other characters they stay as they are.
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        quoted += c;
        backslashes = 0;
    }
    quoted.append(2 * backslashes, L'\\');
    return quoted + L"\"";
}

// A file the child inherits as its standard output or error.
HANDLE inheritableFile(const std::string& path) {
    // TRUE makes the handle inheritable; without it the child could not write to the file.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE file =
        CreateFileW(PathFromUtf8(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        throw std::runtime_error("cannot create " + path);
    }
    return file;
}

}  // namespace

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::filesystem::path& cwd, const std::string& stdoutPath,
                         const std::vector<std::string>& launcher) {
    if (!launcher.empty()) {
        throw std::runtime_error("no launchers on Windows");
    }
    const TempDir capture;
    const std::string outPath = stdoutPath.empty() ? capture / "out" : stdoutPath;
    const std::string errPath = capture / "err";
    // With no application name passed below, Windows takes the program from the first word here,
    // so a path with blanks needs its quotes.
    std::wstring commandLine = quotedArgument(PathFromUtf8(program).wstring());
    for (const std::string& arg : args) {
        commandLine += L" " + quotedArgument(PathFromUtf8(arg).wstring());
    }
    HANDLE out = inheritableFile(outPath);
    HANDLE err = inheritableFile(errPath);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    // The flag above applies to all three handles, so input must be set as well; the child gets
    // the caller's.
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    const auto start = std::chrono::steady_clock::now();
    const BOOL started =
        CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                       cwd.empty() ? nullptr : cwd.wstring().c_str(), &startup, &process);
    // The child has its own copies by now. Closed before the check, these are released on failure
    // too and do not keep the temporary files open.
    CloseHandle(out);
    CloseHandle(err);
    if (started == FALSE) {
        throw std::runtime_error("cannot start " + program);
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    DWORD status = 0;
    // Asked only after the wait, since a running process reports STILL_ACTIVE (259) instead of its
    // exit code.
    GetExitCodeProcess(process.hProcess, &status);
    PROCESS_MEMORY_COUNTERS memory{};
    // The counters can be read after the process has ended, but only while its handle is open.
    K32GetProcessMemoryInfo(process.hProcess, &memory, sizeof(memory));
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return {stdoutPath.empty() ? ReadText(outPath) : "", ReadText(errPath),
            static_cast<int>(status), seconds.count(),
            static_cast<long>(memory.PeakWorkingSetSize / 1024)};
}

}  // namespace velloquin
