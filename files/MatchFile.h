#pragma once

// The match scan's view of a match file: opened for reading with no sharing, read in pieces,
// closed when it goes out of scope. MatchFilePosix.cpp holds the POSIX side, MatchFileWin.cpp the
// Windows side.

#include <cstddef>
#include <cstdint>
#include <string>

#include "ByteSource.h"

namespace velloquin {

class MatchFile : public ByteSource {
public:
    // Throws "Cannot open file <path>" unless path names a regular file that can be read: a
    // FIFO, device, socket or folder is refused at once.
    explicit MatchFile(const std::string& path);
    ~MatchFile() override;

    // Throws "Stream read error" when the system reports a failure.
    std::size_t readSome(std::uint8_t* destination, std::size_t size) override;

private:
#ifdef _WIN32
    void* m_handle = nullptr;  // a HANDLE, kept without <windows.h> in this header
#else
    int m_fd = -1;
#endif
};

}  // namespace velloquin
