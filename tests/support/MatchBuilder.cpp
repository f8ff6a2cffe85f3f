/*
 * Lays blocks out and turns the layout into bytes: BlocksInARow only adds up offsets and the total
 * size, and MatchOf fills a buffer from them, so a later block overwrites an earlier one it
 * overlaps.
 */
#include "MatchBuilder.h"

#include <algorithm>

namespace velloquin {

TacticBlock BlockOf(std::uint8_t first, std::uint8_t step) {
    TacticBlock block{};
    for (std::size_t i = 0; i < block.size(); ++i) {
        block[i] = static_cast<std::uint8_t>(first + i * step);
    }
    // Set after the fill, so the pattern shows from index 2: BlockOf(0x10, 1) starts C1 06 12 13.
    block[0] = 0xC1;
    block[1] = 0x06;
    return block;
}

std::vector<std::uint8_t> MatchOf(const MatchLayout& layout) {
    std::vector<std::uint8_t> bytes(layout.size, layout.filler);
    for (const PlacedBlock& placed : layout.blocks) {
        // at() throws for an offset outside the match, which keeps the subtraction below from
        // wrapping.
        bytes.at(placed.at) = 0x00;
        const std::size_t room = layout.size - placed.at - 1;
        std::copy_n(placed.block.begin(), std::min(placed.block.size(), room),
                    bytes.begin() + static_cast<std::ptrdiff_t>(placed.at + 1));
    }
    return bytes;
}

MatchLayout BlocksInARow(const std::vector<TacticBlock>& blocks, std::size_t gap,
                         std::uint8_t filler) {
    MatchLayout layout{0, {}, filler};
    for (const TacticBlock& block : blocks) {
        layout.size += gap;
        layout.blocks.push_back({layout.size, block});
        layout.size += 1 + block.size();
    }
    layout.size += gap;
    return layout;
}

}  // namespace velloquin
