#pragma once

// What the match scan reads: a match file (MatchFile.h), or bytes in memory in the tests and the
// fuzzer.

#include <cstddef>
#include <cstdint>

namespace velloquin {

// Bytes read in order from the start, as the scan reads a match file.
class ByteSource {
public:
    ByteSource() = default;
    ByteSource(const ByteSource&) = delete;
    ByteSource& operator=(const ByteSource&) = delete;
    virtual ~ByteSource() = default;

    // Reads up to size bytes (size > 0); returns 0 only at the end. Throws ExtractionError
    // "Stream read error" when the bytes cannot be read.
    virtual std::size_t readSome(std::uint8_t* destination, std::size_t size) = 0;

    // Fills destination completely, or fails as a read past the end does.
    void readExactly(std::uint8_t* destination, std::size_t size);
};

}  // namespace velloquin
