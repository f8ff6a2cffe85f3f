// The tactic file writer's name encoding on Windows: codes come from the system's ANSI code
// page. Its name rule is tested with the other systems' in TacticFileTest.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <tuple>
#include <vector>

#include "velloquin/TacticFile.h"

namespace velloquin {

namespace {

using Bytes = std::vector<std::uint8_t>;

struct CodePageCase {
    UINT codePage;  // 0: any
    const char* name;
    Bytes codes;
};

// Run once per locale by CTest (Wine takes the code page from LC_ALL); each run checks the
// rows of the page it finds.
TEST(EncodeTacticName, UsesTheSystemAnsiCodePageWithoutBestFit) {
    const CodePageCase cases[] = {
        {1252, "caf\xC3\xA9", {'c', 'a', 'f', 0xE9}},  // é
        {1252, "\xC5\x81", {'?'}},                     // Ł: best fit would give L
        {1252, "\xD0\xAF", {'?'}},                     // Я: not in the page
        {1251, "\xD0\xAF", {0xDF}},                    // Я
        {1251, "\xE2\x82\xAC", {0x88}},                // €, at another place than in 1252
        {1251, "caf\xC3\xA9", {'c', 'a', 'f', '?'}},   // é: best fit would give e
        {932, "\xEF\xBD\xB1", {0xB1}},                 // half-width katakana A: one byte
        {932, "\xE3\x81\x82", {'?'}},                  // hiragana a: two bytes, no one code
        {932, "\xC3\xA9", {'?'}},                      // é: not in the page
        {0, "\xF0\x9F\x98\x80x", {'?', 'x'}},          // a surrogate pair is one character
        {0, "a\xFF", {'a', '?'}},                      // a byte that is not UTF-8
    };
    const UINT page = GetACP();
    int checked = 0;
    for (const auto& c : cases) {
        if (c.codePage == page) {
            EXPECT_EQ(EncodeTacticName(c.name), c.codes) << "name " << c.name;
            ++checked;
        }
    }
    if (checked == 0) {
        GTEST_SKIP() << "no cases for code page " << page;
    }
    for (const auto& c : cases) {
        if (c.codePage == 0) {
            EXPECT_EQ(EncodeTacticName(c.name), c.codes) << "name " << c.name;
        }
    }
}

// Windows drops the dots and spaces that end a file's name; the name rule sees the name stored
// (on every system: TacticFileTest.cpp).
TEST(DestinationFromChosenName, DropsTheDotsAndSpacesWindowsDropsFirstInWindowsPaths) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {R"(C:\T\Attack. )", R"(C:\T\Attack.tac)", "Attack"},
        {R"(C:\T.\Attack)", R"(C:\T.\Attack.tac)", "Attack"},  // a folder's are left to Windows
        {R"(C:\T\..)", R"(C:\T\...tac)", ".."},                // the folder above stays so
    };
    for (const auto& [chosen, written, tacticName] : cases) {
        const TacticDestination destination = DestinationFromChosenName(chosen);
        EXPECT_EQ(destination.path, written) << "chosen " << chosen;
        EXPECT_EQ(destination.tacticName, tacticName) << "chosen " << chosen;
    }
}

}  // namespace

}  // namespace velloquin
