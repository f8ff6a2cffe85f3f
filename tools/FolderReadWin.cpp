/*
 * Lists the names in a folder and reads the first bytes of a file through the Windows API,
 * converting each UTF-8 path to UTF-16 first; a path that cannot be converted gives no names or no
 * bytes.
 */
#include <windows.h>

#include "FolderRead.h"
#include "velloquin/WideText.h"

namespace velloquin {

void ForEachEntryName(const Path& folder,
                      const std::function<void(const std::string& name)>& onFile) {
    // The "*" matches every entry, subfolders and "." and ".." included, so the caller has to sort
    // out the names.
    const std::optional<std::wstring> pattern = WidePath((folder / "*").string());
    if (!pattern) {
        return;
    }
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileExW(pattern->c_str(), FindExInfoBasic, &found,
                                     FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        onFile(Utf8FromWide(found.cFileName));
    } while (FindNextFileW(search, &found) != FALSE);
    FindClose(search);
}

std::optional<std::vector<std::uint8_t>> ReadFileStart(const std::string& path, std::size_t limit) {
    const std::optional<std::wstring> widePath = WidePath(path);
    if (!widePath) {
        return std::nullopt;
    }
    HANDLE file = CreateFileW(widePath->c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    std::optional<std::vector<std::uint8_t>> bytes;
    // Asked of the open handle, so that the answer holds for the very object being read; for a
    // pipe or a console bytes stays empty.
    if (GetFileType(file) == FILE_TYPE_DISK) {
        bytes.emplace(limit);
        std::size_t done = 0;
        DWORD count = 0;
        while (done < limit &&
               ReadFile(file, bytes->data() + done, static_cast<DWORD>(limit - done), &count,
                        nullptr) != FALSE &&
               count > 0) {
            done += count;
        }
        // With a limit of 1000 and a file of 932 bytes, the last read gives count 0 and the vector
        // is cut to 932.
        bytes->resize(done);
    }
    CloseHandle(file);
    return bytes;
}

}  // namespace velloquin
