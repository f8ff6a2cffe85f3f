/*
 * Compares names without regard to case and keeps a folder's names ready for such comparisons. The
 * first holderOf reads the folder into a map keyed by CaseFolded name; later questions are
 * answered from that map, and note adds to it. Where the listing failed there is no map, and each
 * question goes to the file system instead.
 */
#include "FolderNames.h"

#include <algorithm>

#include "FolderRead.h"
#include "velloquin/Path.h"
#include "velloquin/Utf8.h"

namespace velloquin {

std::string CaseBlindKey(std::string_view name) {
    std::string key;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            key += AsciiLower(c);
        } else if (!IsUtf8Continuation(c)) {
            // Only a character's first byte adds a placeholder, so "É" (C3 89) and "é" (C3 A9)
            // both become one 0x80.
            key += '\x80';
        }
    }
    return key;
}

bool CaseBlindLess(std::string_view a, std::string_view b) {
    const auto lowerLess = [](char x, char y) {
        return static_cast<unsigned char>(AsciiLower(x)) <
               static_cast<unsigned char>(AsciiLower(y));
    };
    if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), lowerLess)) {
        return true;
    }
    if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), lowerLess)) {
        return false;
    }
    // Equal but for case: the bytes decide, so "A" (0x41) comes before "a" (0x61).
    return a < b;
}

namespace {

char32_t foldedCharacter(char32_t c) {
    const auto between = [c](char32_t first, char32_t last) { return c >= first && c <= last; };
    if (between('A', 'Z') || (between(0xC0, 0xDE) && c != 0xD7) ||
        (between(0x391, 0x3A9) && c != 0x3A2) || between(0x410, 0x42F)) {
        return c + 0x20;
    }
    if (between(0x400, 0x40F)) {
        return c + 0x50;
    }
    if (c == 0x178) {
        return 0xFF;
    }
    // Latin Extended-A pairs capital and small letter, the capital even but in two runs.
    const bool oddCapitals = between(0x139, 0x148) || between(0x179, 0x17E);
    // U+0139 is odd in a run of odd capitals and becomes U+013A; U+0101 is odd in an even run, so
    // it is a small letter and stays.
    if ((between(0x100, 0x137) || between(0x14A, 0x177) || oddCapitals) &&
        (c % 2 == 1) == oddCapitals) {
        return c + 1;
    }
    return c;
}

}  // namespace

std::u32string CaseFolded(std::string_view name) {
    std::u32string folded;
    for (std::size_t at = 0; at < name.size();) {
        const Utf8Character character = Utf8CharacterAt(name, at);
        // Values from 0x110000 up lie past the last code point, so a stray byte 0xFF, kept as
        // 0x1100FF, never equals a real character.
        folded += character.codePoint
                      ? foldedCharacter(*character.codePoint)
                      : static_cast<char32_t>(0x110000 + static_cast<unsigned char>(name[at]));
        at += character.size;
    }
    return folded;
}

std::optional<std::string> FolderNames::holderOf(std::string_view name) {
    if (!m_listed) {
        m_listed = true;
        std::unordered_map<std::u32string, std::string> names;
        if (!ListFolder(m_folder, [&](const FolderEntry& entry) {
                names.emplace(CaseFolded(entry.name), entry.name);
            })) {
            // Kept only after a complete listing: a name missing from a partial one would wrongly
            // pass for free.
            m_names = std::move(names);
        }
    }
    if (!m_names) {
        return NameIsTaken((m_folder / std::string(name)).string())
                   ? std::optional<std::string>(name)
                   : std::nullopt;
    }
    const auto held = m_names->find(CaseFolded(name));
    return held == m_names->end() ? std::nullopt : std::optional(held->second);
}

void FolderNames::note(std::string_view name) {
    if (m_names) {
        m_names->emplace(CaseFolded(name), name);
    }
}

}  // namespace velloquin
