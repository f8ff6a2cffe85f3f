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

// A tactic file as another program may write one, laid out here byte by byte rather than by the
// writer: the header, the tactic name and the person name as 16-bit characters, six zero bytes,
// the block.
inline std::vector<std::uint8_t> TacticFileWrittenElsewhere(std::u16string_view name,
                                                            std::u16string_view person,
                                                            const TacticBlock& block) {
    std::vector<std::uint8_t> file = {0x02, 0x01, 'c', 'a', 't', '.', 0x0F, 0x00, 0x00, 0x0F};
    const auto addText = [&](std::u16string_view text) {
        for (int shift = 0; shift < 32; shift += 8) {
            file.push_back(static_cast<std::uint8_t>(text.size() >> shift));
        }
        for (const char16_t unit : text) {
            file.push_back(static_cast<std::uint8_t>(unit & 0xFF));
            file.push_back(static_cast<std::uint8_t>(unit >> 8));
        }
    };
    addText(name);
    file.insert(file.end(), {0, 0});
    addText(person);
    file.insert(file.end(), 6, 0);
    file.insert(file.end(), block.begin(), block.end());
    return file;
}

}  // namespace velloquin
