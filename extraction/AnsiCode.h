#pragma once

// The 8-bit code a tactic name stores for one character. AnsiCodePosix.cpp holds the table used
// where there is no system ANSI code page, AnsiCodeWin.cpp the Windows side.

#include <cstdint>

namespace velloquin {

inline constexpr std::uint8_t kUnmappableCode = '?';

// The character's code in the system's single-byte (ANSI) code page: Windows-1252 off
// Windows, the page GetACP names on Windows. kUnmappableCode when the page has no single byte
// for it; no best-fit substitutes (é never becomes e).
std::uint8_t AnsiCode(char32_t codePoint);

// The character a code of that page stands for: the inverse of AnsiCode for the codes it
// gives. kUnmappableCode's character for a byte the page leaves undefined.
char32_t CharacterOfAnsiCode(std::uint8_t code);

}  // namespace velloquin
