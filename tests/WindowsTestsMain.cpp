// extraction_tests and pkm2tac_tests on Windows. With --windows-xp the calls newer than Windows XP
// answer as on Windows XP: the table of the save's calls is made with a look-up that finds none
// of them, and the folder listing's Windows 7 information class and large fetch are refused as an
// invalid parameter. The save, reading and collection tests then run through what the programs
// do on Windows XP in their place.

#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <string_view>

#include "FileCallsWin.h"

namespace {

using velloquin::FileCalls::Calls;

// Every call the programs look up that Windows XP SP3's DLLs do not export.
constexpr std::array<std::string_view, 4> kNewerThanXp = {
    "SetFileInformationByHandle",
    "GetFileInformationByHandleEx",
    "GetFinalPathNameByHandleW",
    "CompareStringOrdinal",
};

FARPROC lookUpAsWindowsXp(const wchar_t* module, const char* name) {
    for (const std::string_view newer : kNewerThanXp) {
        if (newer == name) {
            return nullptr;
        }
    }
    return GetProcAddress(GetModuleHandleW(module), name);
}

HANDLE WINAPI findFirstFileAsWindowsXp(LPCWSTR pattern, FINDEX_INFO_LEVELS level, LPVOID found,
                                       FINDEX_SEARCH_OPS search, LPVOID filter, DWORD flags) {
    if (level != FindExInfoStandard || flags != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    return FindFirstFileExW(pattern, level, found, search, filter, flags);
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (argc > 1 && std::string_view(argv[1]) == "--windows-xp") {
        Calls() = velloquin::FileCalls::MadeFor(lookUpAsWindowsXp);
        Calls().findFirstFile = findFirstFileAsWindowsXp;
    }
    return RUN_ALL_TESTS();
}
