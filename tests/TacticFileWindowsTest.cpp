// The tactic file writer's name rule and name encoding on Windows: components end at
// backslashes and drive colons, and codes come from the system's ANSI code page.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "TacticFile.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct NameRuleCase {
    const char* chosen;
    const char* written;
    const char* tacticName;
};

TEST(DestinationFromChosenName, SplitsAtBackslashesAndDriveColons) {
    const NameRuleCase cases[] = {
        {R"(C:\Tactics\Attack)", R"(C:\Tactics\Attack.tac)", "Attack"},
        {"Press.TAC", "Press.TAC", "Press"},
        {"a.txt", "a.txt.tac", "a.txt"},
        {R"(D:\my.tactics\x)", R"(D:\my.tactics\x)", "x"},  // the folder holds ".tac"
        {"a.tac.old", "a.tac.old", "a.tac"},
        {R"(D:\x.tac\abcd)", R"(D:\x.tac\abcd)", ""},
        {"D:Attack", "D:Attack.tac", "Attack"},  // a drive colon ends the folder part too
        {R"(\\server\share\Attack)", R"(\\server\share\Attack.tac)", "Attack"},
        // A forward slash is no separator for the name (the original rule), although Windows
        // opens the path with it as one.
        {R"(C:\Tactics/Attack)", R"(C:\Tactics/Attack.tac)", "Tactics/Attack"},
    };
    for (const auto& c : cases) {
        const TacticDestination destination = DestinationFromChosenName(c.chosen);
        EXPECT_EQ(destination.path, c.written) << "chosen " << c.chosen;
        EXPECT_EQ(destination.tacticName, c.tacticName) << "chosen " << c.chosen;
    }
}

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

}  // namespace
