#pragma once

// The scan behind FindTactics, over any source of bytes and with any buffer size. FindTactics
// gives it the match file and kScanBufferSize; the tests and the fuzzer give it bytes in
// memory and small buffers, so that every refill and every block straddling two fills is
// reached with small inputs.

#include <cstddef>
#include <cstdint>
#include <functional>

#include "velloquin/MatchScan.h"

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

// FindTactics reads the file in pieces of this size; signatures and blocks may straddle them.
inline constexpr std::size_t kScanBufferSize = std::size_t{256} * 1024;

// The smallest buffer the scan works with: a window and the byte that must follow it.
inline constexpr std::size_t kMinScanBufferSize = 4;

// Scans source as FindTactics scans a file, holding bufferSize bytes of it at a time (at least
// kMinScanBufferSize).
void ScanBytes(ByteSource& source, std::size_t bufferSize,
               const std::function<void(const FoundTactic&)>& onFound);

}  // namespace velloquin
