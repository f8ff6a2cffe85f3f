#pragma once

// Tactic blocks and matches made to order, for the tests, the benchmark and the fuzzers alike.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "velloquin/MatchScan.h"

namespace velloquin {

// A tactic block: C1 06, as every captured block starts, then byte i holds first + i * step
// (modulo 256). With step 0 it is one fill byte throughout; with another step a block read one
// byte off shows it.
TacticBlock BlockOf(std::uint8_t first, std::uint8_t step = 0);

// A block in a match: the signature's 0x00 at offset `at`, the block right behind it.
struct PlacedBlock {
    std::size_t at;
    TacticBlock block;
};

struct MatchLayout {
    std::size_t size = 0;  // a block that reaches past the end is cut short there
    std::vector<PlacedBlock> blocks;
    std::uint8_t filler = 0x55;  // every byte that no block takes
};

std::vector<std::uint8_t> MatchOf(const MatchLayout& layout);

// The blocks one after another, each behind `gap` filler bytes and the signature's 0x00, and
// `gap` filler bytes after the last: the first block starts at offset gap + 1.
MatchLayout BlocksInARow(const std::vector<TacticBlock>& blocks, std::size_t gap = 100,
                         std::uint8_t filler = 0xEE);

}  // namespace velloquin
