// Stands in for a virus scanner, an indexer or a sync client: watches a folder and opens each
// file that appears in it, as such programs do, with read access and read sharing only, holding
// it for a while. A file it cannot open yet (one still being written) it tries again until it can
// or the name is gone. Writes "ready" on standard output once it watches, and at the end how
// many files it opened.
//
// Usage: open_each_new_file FOLDER HOLD_MILLISECONDS RUN_MILLISECONDS

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

struct Held {
    HANDLE handle;
    ULONGLONG until;
};

std::set<std::wstring> namesIn(const std::wstring& folder) {
    std::set<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return names;
    }
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            names.insert(found.cFileName);
        }
    } while (FindNextFileW(search, &found) != FALSE);
    FindClose(search);
    return names;
}

}  // namespace

int wmain(int argc, wchar_t* argv[]) {
    if (argc != 4) {
        std::fputs("usage: open_each_new_file FOLDER HOLD_MILLISECONDS RUN_MILLISECONDS\n", stderr);
        return 2;
    }
    const std::wstring folder = argv[1];
    const ULONGLONG hold = std::wcstoull(argv[2], nullptr, 10);
    const ULONGLONG end = GetTickCount64() + std::wcstoull(argv[3], nullptr, 10);
    std::set<std::wstring> seen = namesIn(folder);  // what was there before is not new
    std::set<std::wstring> waiting;                 // new, not opened yet
    std::vector<Held> held;
    int opened = 0;
    std::puts("ready");
    std::fflush(stdout);
    while (GetTickCount64() < end) {
        const std::set<std::wstring> now = namesIn(folder);
        for (const std::wstring& name : now) {
            if (seen.insert(name).second) {
                waiting.insert(name);
            }
        }
        std::erase_if(seen, [&](const std::wstring& name) { return now.count(name) == 0; });
        std::erase_if(waiting, [&](const std::wstring& name) {
            if (now.count(name) == 0) {
                return true;
            }
            HANDLE file = CreateFileW((folder + L"\\" + name).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
            if (file == INVALID_HANDLE_VALUE) {
                return false;
            }
            held.push_back({file, GetTickCount64() + hold});
            ++opened;
            return true;
        });
        std::erase_if(held, [](const Held& h) {
            if (GetTickCount64() < h.until) {
                return false;
            }
            CloseHandle(h.handle);
            return true;
        });
        Sleep(1);
    }
    for (const Held& h : held) {
        CloseHandle(h.handle);
    }
    std::printf("opened %d\n", opened);
    return 0;
}
