#pragma once

// Small helpers for tests of the tactic file writer.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ErrorText.h"
#include "TacticFile.h"

// A block that starts like every captured one and is otherwise filled with one byte.
inline TacticBlock BlockOf(std::uint8_t fill) {
    TacticBlock block{};
    block.fill(fill);
    block[0] = 0xC1;
    block[1] = 0x06;
    return block;
}

// A match holding blocks in this order: 100 bytes of filler before each signature (the first
// block starts at offset 101) and after the last block.
inline std::vector<std::uint8_t> MatchWith(const std::vector<TacticBlock>& blocks) {
    std::vector<std::uint8_t> match;
    for (const TacticBlock& block : blocks) {
        match.insert(match.end(), 100, 0xEE);
        match.push_back(0x00);
        match.insert(match.end(), block.begin(), block.end());
    }
    match.insert(match.end(), 100, 0xEE);
    return match;
}

// A save dialog that answers with name.
inline ChooseDestination Choose(const std::string& name) {
    return [name] { return std::optional<std::string>(name); };
}

// The message a save under the chosen name fails with, or "" when it succeeds.
inline std::string SaveError(const TacticBlock& block, const std::string& chosen,
                             ExistingFile existing = ExistingFile::Replace) {
    try {
        SaveTactic(block, Choose(chosen), existing);
    } catch (const ExtractionError& error) {
        return error.what();
    }
    return "";
}

// The bytes a tactic file of this name and block must hold.
inline std::vector<std::uint8_t> ImageFor(std::string_view name, const TacticBlock& block) {
    return TacticFileImage(EncodeTacticName(name), block);
}
