#include "velloquin/Utf8.h"

namespace velloquin {

Utf8Character Utf8CharacterAt(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        return {1, lead};
    }
    std::size_t size = 0;
    char32_t codePoint = 0;
    char32_t smallest = 0;  // below this the sequence would be an overlong form
    if (lead >= 0xC2 && lead <= 0xDF) {
        size = 2, codePoint = lead & 0x1FU, smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        size = 3, codePoint = lead & 0x0FU, smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        size = 4, codePoint = lead & 0x07U, smallest = 0x10000;
    } else {
        return {1, std::nullopt};
    }
    if (at + size > text.size()) {
        return {1, std::nullopt};
    }
    for (std::size_t i = 1; i < size; ++i) {
        if (!IsUtf8Continuation(static_cast<char>(byte(i)))) {
            return {1, std::nullopt};
        }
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
