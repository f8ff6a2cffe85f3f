// A program ended in the middle of a save, as Ctrl+C, the task manager or a power cut end one:
// saves a tactic file to PATH (replacing what is there) and is terminated by the system just
// before the save's call N through its table of system calls (1 is the first), exiting with 3.
// Without N it runs the whole save and prints the calls it made, one per line: each
// setFileInformation with what it sets ("rename", "delete" or "keep" for the mark to disappear
// with the last handle, "basic") and " failed" where the system refused it. It exits with 0
// once the save is done, with 1 if it fails.
//
// Usage: end_during_save PATH [N]

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "AtomicFile.h"
#include "FileCallsWin.h"
#include "velloquin/WideText.h"

namespace {

using velloquin::FileCalls::Table;

Table g_system;
std::size_t g_stopAt = 0;
std::vector<std::string> g_calls;

void before(const char* row) {
    g_calls.emplace_back(row);
    if (g_calls.size() == g_stopAt) {
        TerminateProcess(GetCurrentProcess(), 3);
    }
}

const char* kindOf(FILE_INFO_BY_HANDLE_CLASS kind, LPVOID info) {
    switch (kind) {
        case FileRenameInfo:
            return "setFileInformation rename";
        case FileDispositionInfo:
            return static_cast<FILE_DISPOSITION_INFO*>(info)->DeleteFile != FALSE
                       ? "setFileInformation delete"
                       : "setFileInformation keep";
        case FileBasicInfo:
            return "setFileInformation basic";
        default:
            return "setFileInformation";
    }
}

// Which information is set, and " failed" where the system refuses it.
BOOL WINAPI setFileInformation(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID info,
                               DWORD size) {
    before(kindOf(kind, info));
    const BOOL done = g_system.setFileInformation(file, kind, info, size);
    if (done == FALSE) {
        g_calls.back() += " failed";
    }
    return done;
}

// A row of the table passed through before(), with the system's calling convention (stdcall on
// 32-bit Windows) and the row's own parameters.
template <typename Function>
struct Counted;
template <typename Result, typename... Arguments>
struct Counted<Result(WINAPI*)(Arguments...)> {
    template <Result (WINAPI* Table::*row)(Arguments...), const char* name>
    static Result WINAPI call(Arguments... arguments) {
        before(name);
        return (g_system.*row)(arguments...);
    }
};

#define VELLOQUIN_COUNTED(row)                                              \
    do {                                                                    \
        static constexpr char name[] = #row;                                \
        calls.row = Counted<decltype(Table::row)>::call<&Table::row, name>; \
    } while (false)

void countEveryCall() {
    Table& calls = velloquin::FileCalls::Calls();
    g_system = calls;
    VELLOQUIN_COUNTED(createFile);
    VELLOQUIN_COUNTED(writeFile);
    VELLOQUIN_COUNTED(flushFileBuffers);
    VELLOQUIN_COUNTED(closeHandle);
    calls.setFileInformation = setFileInformation;
    VELLOQUIN_COUNTED(getFileInformation);
    VELLOQUIN_COUNTED(setFilePointer);
    VELLOQUIN_COUNTED(setEndOfFile);
    VELLOQUIN_COUNTED(getFileAttributes);
    VELLOQUIN_COUNTED(getFinalPathName);
    VELLOQUIN_COUNTED(getSecurityInfo);
    VELLOQUIN_COUNTED(setSecurityInfo);
    VELLOQUIN_COUNTED(sleep);
}

}  // namespace

int wmain(int argc, wchar_t* argv[]) {
    if (argc != 2 && argc != 3) {
        std::fputs("usage: end_during_save PATH [N]\n", stderr);
        return 2;
    }
    g_stopAt = argc == 3 ? std::wcstoul(argv[2], nullptr, 10) : 0;
    countEveryCall();
    const std::vector<std::uint8_t> bytes(944, 0x11);
    try {
        velloquin::WriteFileAtomically(velloquin::Utf8FromWide(argv[1]), bytes,
                                       velloquin::ExistingFile::Replace);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "end_during_save: %s\n", error.what());
        return 1;
    }
    for (const std::string& call : g_calls) {
        std::printf("%s\n", call.c_str());
    }
    return 0;
}
