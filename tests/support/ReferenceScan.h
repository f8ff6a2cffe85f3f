#pragma once

// The match scan exactly as its original loop states it: read the three bytes at p, step back
// two, compare, and on a match read the 882 bytes after the signature's first byte. Slow and
// obviously right, it is what the real scan is compared with, and what the benchmark times the
// real scan against when it reads a file the original way.

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "velloquin/MatchScan.h"

namespace velloquin {

struct ReferenceCapture {
    std::uint64_t offset;
    TacticBlock block;
    bool operator==(const ReferenceCapture&) const = default;
};

struct ReferenceResult {
    std::vector<ReferenceCapture> captures;
    bool streamReadError = false;
};

// Bytes in memory, read as the scan reads its file.
class ReferenceBytes {
public:
    explicit ReferenceBytes(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    // False, reading nothing, when fewer than count bytes are left.
    bool read(std::uint8_t* destination, std::size_t count) {
        if (m_position + count > m_bytes.size()) {
            return false;
        }
        std::copy_n(m_bytes.begin() + static_cast<std::ptrdiff_t>(m_position), count, destination);
        m_position += count;
        return true;
    }
    void stepBack(std::uint64_t count) { m_position -= count; }
    [[nodiscard]] std::uint64_t position() const { return m_position; }
    [[nodiscard]] std::uint64_t size() const { return m_bytes.size(); }

private:
    std::span<const std::uint8_t> m_bytes;
    std::uint64_t m_position = 0;
};

// The loop itself, over anything that reads, steps back and tells its position and size as
// ReferenceBytes does.
template <typename Input>
ReferenceResult ReferenceScanOf(Input& input) {
    ReferenceResult result;
    std::array<std::uint8_t, 3> window{};
    for (;;) {
        if (!input.read(window.data(), window.size())) {
            result.streamReadError = true;
            return result;
        }
        input.stepBack(2);
        if (window == TacticSignature) {
            ReferenceCapture capture{input.position(), {}};
            if (!input.read(capture.block.data(), capture.block.size())) {
                result.streamReadError = true;
                return result;
            }
            result.captures.push_back(capture);
        }
        if (result.captures.size() == 2 || input.position() + 3 >= input.size()) {
            return result;
        }
    }
}

inline ReferenceResult ReferenceScan(std::span<const std::uint8_t> file) {
    ReferenceBytes bytes(file);
    return ReferenceScanOf(bytes);
}

#ifndef _WIN32
// The file at path through an unbuffered descriptor: a system call for every read and step,
// and queries of the position and the size at every offset, as the original makes them.
// Throws std::runtime_error when the file cannot be opened.
ReferenceResult ReferenceScanOfFile(const std::string& path);
#endif

}  // namespace velloquin
