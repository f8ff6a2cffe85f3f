#pragma once

// The inner search of the match scan: one small function behind which several implementations
// stand, one per instruction set, chosen once at run time by what the processor supports. Every
// implementation gives the same answer; they differ only in speed. The tests and the benchmark
// reach each implementation through testing/SignatureSearchPaths.h.

#include <cstddef>
#include <cstdint>

namespace velloquin {

// The offset of the first occurrence of the three signature bytes 0x00 0xC1 0x06 that lies
// wholly inside data[0, size), or size when there is none. Reads nothing outside that range.
std::size_t FindSignature(const std::uint8_t* data, std::size_t size);

}  // namespace velloquin
