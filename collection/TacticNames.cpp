#include "TacticNames.h"

#include <algorithm>

#include "velloquin/Path.h"
#include "velloquin/TacticFile.h"
#include "velloquin/Utf8.h"

namespace velloquin {

namespace {

// The stem with its control characters as spaces and the characters Windows allows in no file
// name as underscores: a match may be named so on Linux, its tactic file may not.
std::string cleaned(std::string_view stem) {
    constexpr std::string_view kRefusedByWindows = "\\:*?\"<>|";
    std::string clean;
    for (std::size_t at = 0; at < stem.size();) {
        const std::size_t control = ControlCharacterLength(stem, at);
        if (control != 0) {
            clean += ' ';
            at += control;
            continue;
        }
        clean += kRefusedByWindows.find(stem[at]) != std::string_view::npos ? '_' : stem[at];
        ++at;
    }
    return clean;
}

// The stem without its last character (and whatever continuation bytes it has).
void dropLastCharacter(std::string& stem) {
    while (!stem.empty() && IsUtf8Continuation(stem.back())) {
        stem.pop_back();
    }
    if (!stem.empty()) {
        stem.pop_back();
    }
}

// UTF-16 units of a UTF-8 name: two for a character beyond U+FFFF (a four-byte sequence).
std::size_t utf16Units(std::string_view name) {
    std::size_t units = 0;
    for (const char c : name) {
        if (!IsUtf8Continuation(c)) {
            units += Utf8LengthAnnouncedBy(c) == 4 ? 2U : 1U;
        }
    }
    return units;
}

// Windows takes a name whose part before its first dot is a device's (lpt1.final-1.tac) for the
// device, whatever follows; an underscore there makes it a file's name again.
void withoutDeviceName(std::string& stem, std::string_view suffix) {
    if (WhyWindowsRefusesTheFileName(stem + std::string(suffix))) {
        stem.insert(std::min(stem.find('.'), stem.size()), 1, '_');
    }
}

}  // namespace

std::size_t ControlCharacterLength(std::string_view text, std::size_t at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x20 || byte == 0x7F) {
        return 1;
    }
    const bool c1 = byte == 0xC2 && at + 1 < text.size() &&
                    static_cast<unsigned char>(text[at + 1]) >= 0x80 &&
                    static_cast<unsigned char>(text[at + 1]) <= 0x9F;
    return c1 ? 2 : 0;
}

std::string ChosenTacticFileName(std::string_view matchStem, int slot, int copy,
                                 std::size_t maxNameUnits) {
    // Appended piece by piece: GCC 12 at -O3 takes "literal" + std::string for an overlapping
    // copy and warns (-Wrestrict).
    std::string suffix = "-";
    suffix += std::to_string(slot);
    if (copy > 1) {
        suffix += " (";
        suffix += std::to_string(copy);
        suffix += ')';
    }
    const std::string extension(kTacticExtension);
    std::string stem = cleaned(matchStem);
    withoutDeviceName(stem, suffix + extension);
    // The writer counts characters as the file stores them (one code each, a byte that is not
    // UTF-8 included), so it is asked rather than counted again here.
    while (!stem.empty() && (stem.size() + suffix.size() + extension.size() > kMaxChosenNameBytes ||
                             EncodeTacticName(stem + suffix).size() > kMaxTacticNameLength ||
                             utf16Units(stem + suffix + extension) > maxNameUnits)) {
        dropLastCharacter(stem);
    }
    return stem + suffix + extension;
}

}  // namespace velloquin
