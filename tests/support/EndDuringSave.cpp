// A program ended in the middle of a save, as Ctrl+C, the task manager or a shutdown end one:
// saves a tactic file to PATH (replacing what is there) and is terminated by the system at the
// save's first write. Exits with 3 that way, with 1 if the save ever returns.
//
// Usage: end_during_save PATH

#include <windows.h>

#include <cstdio>
#include <vector>

#include "AtomicFile.h"
#include "FileCallsWin.h"
#include "velloquin/WideText.h"

namespace {

BOOL WINAPI endTheProcess(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED) {
    TerminateProcess(GetCurrentProcess(), 3);
    return FALSE;
}

}  // namespace

int wmain(int argc, wchar_t* argv[]) {
    if (argc != 2) {
        std::fputs("usage: end_during_save PATH\n", stderr);
        return 2;
    }
    velloquin::WinCalls::Calls().writeFile = endTheProcess;
    const std::vector<std::uint8_t> bytes(944, 0x11);
    try {
        velloquin::WriteFileAtomically(velloquin::Utf8FromWide(argv[1]), bytes,
                                       velloquin::ExistingFile::Replace);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "end_during_save: %s\n", error.what());
    }
    return 1;
}
