/*
 * Walks a folder tree depth first through the wide-character Windows calls, reading files to their
 * end in pieces of up to 64 KiB and dropping the bytes. One PlainReadTotals is passed down by
 * reference and collects the counts of the whole walk. Paths stay wide throughout and go back to
 * UTF-8 only for error messages.
 */
#include <windows.h>

#include <array>
#include <stdexcept>
#include <string_view>

#include "PlainRead.h"
#include "TempDir.h"

namespace velloquin {

namespace {

void readFile(const std::wstring& path, PlainReadTotals& totals) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        throw std::runtime_error("cannot open " + Utf8FromPath(path));
    }
    std::array<char, std::size_t{64} * 1024> buffer{};
    DWORD count = 0;
    BOOL read = FALSE;
    // At the end of the file ReadFile succeeds with a count of 0, while FALSE means a failure, so
    // both are tested here and read is looked at again after the handle is closed.
    while ((read = ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &count,
                            nullptr)) != FALSE &&
           count > 0) {
        totals.bytes += count;
    }
    CloseHandle(file);
    if (read == FALSE) {
        throw std::runtime_error("cannot read " + Utf8FromPath(path));
    }
    ++totals.files;
}

void readFolder(const std::wstring& folder, PlainReadTotals& totals) {
    WIN32_FIND_DATAW found{};
    // This call already delivers the first entry, which is why the loop below tests at its end; a
    // continue there still moves on to FindNextFileW.
    const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        throw std::runtime_error("cannot list " + Utf8FromPath(folder));
    }
    do {
        const std::wstring_view name = found.cFileName;
        if (name == L"." || name == L"..") {
            continue;
        }
        const std::wstring path = folder + L"\\" + std::wstring(name);
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            readFolder(path, totals);
        } else {
            readFile(path, totals);
        }
    } while (FindNextFileW(search, &found) != FALSE);
    FindClose(search);
}

}  // namespace

PlainReadTotals ReadEveryFileUnder(const std::string& folder) {
    PlainReadTotals totals;
    readFolder(PathFromUtf8(folder).wstring(), totals);
    return totals;
}

}  // namespace velloquin
