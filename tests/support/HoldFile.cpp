// Stands in for another program holding a file open: the game or a text editor (read and write
// sharing), a scanner (read sharing), a program that shares nothing. Writes "ready" on standard
// output once the file is open, then holds it for the given time.
//
// Usage: hold_file PATH r|rw none|r|rw|rwd HOLD_MILLISECONDS

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

int wmain(int argc, wchar_t* argv[]) {
    if (argc != 5) {
        std::fputs("usage: hold_file PATH r|rw none|r|rw|rwd HOLD_MILLISECONDS\n", stderr);
        return 2;
    }
    const std::wstring access = argv[2];
    const std::wstring sharing = argv[3];
    DWORD shareMode = 0;
    if (sharing != L"none") {
        shareMode |= sharing.find(L'r') != std::wstring::npos ? FILE_SHARE_READ : 0U;
        shareMode |= sharing.find(L'w') != std::wstring::npos ? FILE_SHARE_WRITE : 0U;
        shareMode |= sharing.find(L'd') != std::wstring::npos ? FILE_SHARE_DELETE : 0U;
    }
    HANDLE file =
        CreateFileW(argv[1], access == L"rw" ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ,
                    shareMode, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "hold_file: cannot open the file (%lu)\n", GetLastError());
        return 1;
    }
    std::puts("ready");
    std::fflush(stdout);
    Sleep(static_cast<DWORD>(std::wcstoul(argv[4], nullptr, 10)));
    CloseHandle(file);
    return 0;
}
