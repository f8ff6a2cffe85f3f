#pragma once

// Match bytes for the scan straight from memory: what the tests and the fuzzer hand to
// ScanBytes in place of a file, to try any buffer size quickly.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>

#include "MatchScanner.h"

namespace velloquin {

// Some zero bytes, then the given ones. Without zeros it is just the bytes; with many it is a
// huge match that costs no memory.
class MemorySource : public ByteSource {
public:
    explicit MemorySource(std::span<const std::uint8_t> bytes, std::uint64_t leadingZeros = 0)
        : m_bytes(bytes), m_zerosLeft(leadingZeros) {}

    std::size_t readSome(std::uint8_t* destination, std::size_t size) override {
        if (m_zerosLeft > 0) {
            const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(size, m_zerosLeft));
            std::memset(destination, 0, count);
            m_zerosLeft -= count;
            return count;
        }
        const std::size_t count = std::min(size, m_bytes.size() - m_next);
        std::copy_n(m_bytes.begin() + static_cast<std::ptrdiff_t>(m_next), count, destination);
        m_next += count;
        return count;
    }

private:
    std::span<const std::uint8_t> m_bytes;
    std::uint64_t m_zerosLeft;
    std::size_t m_next = 0;
};

}  // namespace velloquin
