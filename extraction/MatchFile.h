#pragma once

// The match scan's view of a match file: opened for reading with no sharing, read in pieces,
// closed when it goes out of scope. MatchFile.cpp holds the POSIX side, MatchFileWin.cpp the
// Windows side.

#include <cstddef>
#include <cstdint>
#include <string>

#include "ErrorText.h"

class MatchFile {
public:
    // Throws "Cannot open file <path>" unless path names a regular file that can be read: a
    // FIFO, device, socket or folder is refused at once.
    explicit MatchFile(const std::string& path);
    MatchFile(const MatchFile&) = delete;
    MatchFile& operator=(const MatchFile&) = delete;
    ~MatchFile();

    // Reads up to size bytes; returns 0 only at the end of the file. Throws "Stream read
    // error" when the system reports a failure.
    std::size_t readSome(std::uint8_t* destination, std::size_t size);

    // Fills destination completely, or fails as a read past the end of the file.
    void readExactly(std::uint8_t* destination, std::size_t size) {
        while (size > 0) {
            const std::size_t count = readSome(destination, size);
            if (count == 0) {
                throw ExtractionError("Stream read error");
            }
            destination += count;
            size -= count;
        }
    }

private:
#ifdef _WIN32
    void* m_handle = nullptr;  // a HANDLE, kept without <windows.h> in this header
#else
    int m_fd = -1;
#endif
};
