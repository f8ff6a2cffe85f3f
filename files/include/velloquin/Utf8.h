#pragma once

// One rule for what a UTF-8 character is, for every place that walks a name or a text by its
// characters: the tactic name's code page, names escaped on a terminal, the progress line,
// options quoted in a usage error, the Windows console's lines.

#include <cstddef>
#include <optional>
#include <string_view>

namespace velloquin {

// Whether c continues a UTF-8 sequence (10xxxxxx) rather than starting a character.
constexpr bool IsUtf8Continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0U) == 0x80U;
}

// How many bytes a character starting with lead takes, 2 to 4 for the lead byte of a sequence;
// 1 for any other byte.
std::size_t Utf8LengthAnnouncedBy(char lead);

// The character of text at `at`: the bytes it takes and its code point. Where the bytes there
// start no valid character (a stray continuation byte, an overlong form, a surrogate, a code
// point above U+10FFFF, a sequence cut short), it is that one byte, without a code point.
struct Utf8Character {
    std::size_t size;
    std::optional<char32_t> codePoint;
};
Utf8Character Utf8CharacterAt(std::string_view text, std::size_t at);

// The bytes from `at` to the next byte that is no continuation byte: a character, however
// malformed, as a text editor would step over it.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at);

}  // namespace velloquin
