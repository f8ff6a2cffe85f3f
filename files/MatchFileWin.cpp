#include <windows.h>

#include <algorithm>

#include "MatchFile.h"
#include "RetryWin.h"
#include "velloquin/ErrorText.h"
#include "velloquin/WideText.h"

namespace velloquin {

// No sharing while the scan runs: another program can neither read nor change the file, and
// one that keeps it open (beyond the pauses of RetryWin.h) keeps the scan out. Only disk files
// are accepted: NUL, CON or a pipe is refused at once.
MatchFile::MatchFile(const std::string& path) {
    if (const auto wide = WidePath(path)) {
        HANDLE handle = INVALID_HANDLE_VALUE;
        RetriedWhileHeld(IsSharingConflict, [&] {
            handle = CreateFileW(wide->c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
            return handle != INVALID_HANDLE_VALUE;
        });
        if (handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_DISK) {
            CloseHandle(handle);
            handle = INVALID_HANDLE_VALUE;
        }
        if (handle != INVALID_HANDLE_VALUE) {
            m_handle = handle;
        }
    }
    if (m_handle == nullptr) {
        throw ExtractionError(CannotOpenFileMessage(path));
    }
}

MatchFile::~MatchFile() {
    CloseHandle(m_handle);
}

std::size_t MatchFile::readSome(std::uint8_t* destination, std::size_t size) {
    DWORD count = 0;
    const auto asked = static_cast<DWORD>(std::min<std::size_t>(size, MAXDWORD));
    if (ReadFile(m_handle, destination, asked, &count, nullptr) == FALSE) {
        throw StreamReadError(static_cast<int>(GetLastError()));
    }
    return count;
}

}  // namespace velloquin
