#include <array>

#include "AnsiCode.h"

namespace velloquin {

namespace {

// Windows-1252 bytes 0x80 to 0x9F; a zero marks the five it leaves undefined, which Windows
// maps to the C1 control of the same number.
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

std::uint8_t AnsiCode(char32_t codePoint) {
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) {
        return static_cast<std::uint8_t>(codePoint);
    }
    for (std::size_t i = 0; i < kWindows1252High.size(); ++i) {
        const char32_t mapped =
            kWindows1252High[i] != 0 ? kWindows1252High[i] : static_cast<char32_t>(0x80 + i);
        if (mapped == codePoint) {
            return static_cast<std::uint8_t>(0x80 + i);
        }
    }
    return kUnmappableCode;
}

char32_t CharacterOfAnsiCode(std::uint8_t code) {
    if (code < 0x80 || code >= 0xA0) {
        return code;
    }
    const char16_t high = kWindows1252High[code - 0x80];
    return high != 0 ? high : static_cast<char32_t>(code);
}

}  // namespace velloquin
