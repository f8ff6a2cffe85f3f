#include <windows.h>

#include <array>

#include "AnsiCode.h"

namespace velloquin {

std::uint8_t AnsiCode(char32_t codePoint) {
    // ASCII is the same in every ANSI code page, and UTF-8 as the system page (possible since
    // Windows 10) takes no conversion flags, so it is answered here.
    if (codePoint < 0x80) {
        return static_cast<std::uint8_t>(codePoint);
    }
    std::array<wchar_t, 2> units{};
    int unitCount = 1;
    if (codePoint < 0x10000) {
        units[0] = static_cast<wchar_t>(codePoint);
    } else {
        units[0] = static_cast<wchar_t>(0xD800 + ((codePoint - 0x10000) >> 10));
        units[1] = static_cast<wchar_t>(0xDC00 + ((codePoint - 0x10000) & 0x3FF));
        unitCount = 2;
    }
    // Room for two bytes, so that a character of a double-byte page shows as such and is
    // refused rather than cut.
    std::array<char, 2> bytes{};
    BOOL usedDefault = FALSE;
    const char defaultChar[] = {static_cast<char>(kUnmappableCode), '\0'};
    const int length =
        WideCharToMultiByte(GetACP(), WC_NO_BEST_FIT_CHARS, units.data(), unitCount, bytes.data(),
                            static_cast<int>(bytes.size()), defaultChar, &usedDefault);
    if (length != 1 || usedDefault != FALSE) {
        return kUnmappableCode;
    }
    return static_cast<std::uint8_t>(bytes[0]);
}

char32_t CharacterOfAnsiCode(std::uint8_t code) {
    if (code < 0x80) {
        return code;
    }
    const char byte = static_cast<char>(code);
    std::array<wchar_t, 2> units{};
    if (MultiByteToWideChar(GetACP(), MB_ERR_INVALID_CHARS, &byte, 1, units.data(), 2) != 1) {
        return kUnmappableCode;
    }
    return units[0];
}

}  // namespace velloquin
