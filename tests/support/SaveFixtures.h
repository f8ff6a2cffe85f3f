#pragma once

// Small helpers for tests of the tactic file writer.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "velloquin/ErrorText.h"
#include "velloquin/TacticFile.h"

namespace velloquin {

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

}  // namespace velloquin
