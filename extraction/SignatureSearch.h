#pragma once

// The inner search of the match scan, kept to one function so that faster versions can take
// its place without touching the scan around it.

#include <cstddef>
#include <cstdint>

// The offset of the first occurrence of the three signature bytes 0x00 0xC1 0x06 that lies
// wholly inside data[0, size), or size when there is none.
std::size_t FindSignature(const std::uint8_t* data, std::size_t size);
