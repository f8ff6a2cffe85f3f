#pragma once

// The match scan exactly as its original loop states it: read the three bytes at p, step back
// two, compare, and on a match read the 882 bytes after the signature's first byte. Slow and
// obviously right, it is what the real scan is compared with.

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "MatchScan.h"

struct ReferenceCapture {
    std::uint64_t offset;
    TacticBlock block;
    bool operator==(const ReferenceCapture&) const = default;
};

struct ReferenceResult {
    std::vector<ReferenceCapture> captures;
    bool streamReadError = false;
};

inline ReferenceResult ReferenceScan(std::span<const std::uint8_t> file) {
    ReferenceResult result;
    const std::uint64_t size = file.size();
    std::uint64_t p = 0;
    for (;;) {
        if (p + 3 > size) {
            result.streamReadError = true;
            return result;
        }
        std::uint64_t position = p + 1;
        if (std::equal(TacticSignature.begin(), TacticSignature.end(),
                       file.begin() + static_cast<std::ptrdiff_t>(p))) {
            if (p + 1 + kTacticBlockSize > size) {
                result.streamReadError = true;
                return result;
            }
            ReferenceCapture capture{p + 1, {}};
            std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(p + 1), kTacticBlockSize,
                        capture.block.begin());
            result.captures.push_back(capture);
            position = p + 1 + kTacticBlockSize;
        }
        p = position;
        if (result.captures.size() == 2 || p + 3 >= size) {
            return result;
        }
    }
}
