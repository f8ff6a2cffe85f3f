#pragma once

// The scan behind FindTactics, over any source of bytes and with any buffer size. FindTactics
// gives it the match file and kScanBufferSize; the tests and the fuzzer give it bytes in
// memory and small buffers, so that every refill and every block straddling two fills is
// reached with small inputs.

#include <cstddef>
#include <cstdint>
#include <functional>

#include "ByteSource.h"
#include "velloquin/MatchScan.h"

namespace velloquin {

// FindTactics reads the file in pieces of this size; signatures and blocks may straddle them.
inline constexpr std::size_t kScanBufferSize = std::size_t{256} * 1024;

// The smallest buffer the scan works with: a window and the byte that must follow it.
inline constexpr std::size_t kMinScanBufferSize = 4;

// Scans source as FindTactics scans a file, holding bufferSize bytes of it at a time (at least
// kMinScanBufferSize).
void ScanBytes(ByteSource& source, std::size_t bufferSize,
               const std::function<void(const FoundTactic&)>& onFound);

}  // namespace velloquin
