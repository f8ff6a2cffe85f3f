/*
 * Decodes UTF-8 one character at a time and keeps no state. Utf8CharacterAt takes the length from
 * the lead byte, gathers the bits and then checks the value; a failure has size 1, so a caller
 * advancing by size still moves on. Utf8SequenceLength looks only for continuation bytes.
 */
#include "velloquin/Utf8.h"

namespace velloquin {

std::size_t Utf8LengthAnnouncedBy(char lead) {
    const auto byte = static_cast<unsigned char>(lead);
    // C0 and C1 could start only overlong forms, so they count as single bytes.
    if (byte >= 0xC2 && byte <= 0xDF) {
        return 2;
    }
    if (byte >= 0xE0 && byte <= 0xEF) {
        return 3;
    }
    return byte >= 0xF0 && byte <= 0xF4 ? 4 : 1;
}

// at must be less than text.size(), as the lead byte is read unchecked.
Utf8Character Utf8CharacterAt(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        return {1, lead};
    }
    const std::size_t size = Utf8LengthAnnouncedBy(static_cast<char>(lead));
    if (size == 1) {
        return {1, std::nullopt};
    }
    // The lead byte's own bits, and the smallest code point of that length: below it the
    // sequence would be an overlong form.
    char32_t codePoint = lead & (0x7FU >> size);
    const char32_t smallest = size == 2 ? 0x80 : size == 3 ? 0x800 : 0x10000;
    if (at + size > text.size()) {
        return {1, std::nullopt};
    }
    for (std::size_t i = 1; i < size; ++i) {
        if (!IsUtf8Continuation(static_cast<char>(byte(i)))) {
            return {1, std::nullopt};
        }
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        codePoint = (codePoint << 6) | (byte(i) & 0x3FU);
    }
    const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    if (codePoint < smallest || surrogate || codePoint > 0x10FFFF) {
        return {1, std::nullopt};
    }
    return {size, codePoint};
}

std::size_t Utf8SequenceLength(std::string_view text, std::size_t at) {
    std::size_t end = at + 1;
    while (end < text.size() && IsUtf8Continuation(text[end])) {
        ++end;
    }
    return end - at;
}

}  // namespace velloquin
