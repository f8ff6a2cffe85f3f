#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <string>
#include <tuple>
#include <vector>

#include "MatchBuilder.h"
#include "velloquin/ErrorText.h"
#include "velloquin/TacticFile.h"

namespace velloquin {

namespace {

using Bytes = std::vector<std::uint8_t>;

// The name rule on both systems: the path is the same, but the tactic name is what follows the
// last folder separator, and those differ. On Windows they are the backslash and the drive
// colon; the forward slash is none (as in the original rule), although Windows opens the path
// with it as one. Elsewhere it is the forward slash alone.
struct NameRuleCase {
    const char* chosen;
    const char* written;
    const char* posixName;
    const char* windowsName;
};

TEST(DestinationFromChosenName, AddsTheExtensionAndDerivesTheName) {
    const NameRuleCase cases[] = {
        {"/Tactics/Attack", "/Tactics/Attack.tac", "Attack", "/Tactics/Attack"},
        {"Press.TAC", "Press.TAC", "Press", "Press"},
        {"Press.Tac", "Press.Tac", "Press", "Press"},
        {"a.txt", "a.txt.tac", "a.txt", "a.txt"},
        // A path holding ".tac" counts, in a folder too: no extension is added, and the last
        // four characters go.
        {"/my.tactics/x", "/my.tactics/x", "x", "/my.tacti"},
        {R"(D:\my.tactics\x)", R"(D:\my.tactics\x)", R"(D:\my.tacti)", "x"},
        {"/d/x.tac/abcd", "/d/x.tac/abcd", "", "/d/x.tac/"},
        {R"(D:\x.tac\abcd)", R"(D:\x.tac\abcd)", R"(D:\x.tac\)", ""},
        {"/d/x.tac/ab", "/d/x.tac/ab", "ab", "/d/x.ta"},  // three characters or fewer stay whole
        {"a.tac.old", "a.tac.old", "a.tac", "a.tac"},
        {R"(C:\Tactics\Attack)", R"(C:\Tactics\Attack.tac)", R"(C:\Tactics\Attack)", "Attack"},
        {"D:Attack", "D:Attack.tac", "D:Attack", "Attack"},
        {R"(\\server\share\Attack)", R"(\\server\share\Attack.tac)", R"(\\server\share\Attack)",
         "Attack"},
        {R"(C:\Tactics/Attack)", R"(C:\Tactics/Attack.tac)", "Attack", "Tactics/Attack"},
        // Characters, not bytes: "é" is one character of two bytes.
        {"/t/Ataqu\xC3\xA9", "/t/Ataqu\xC3\xA9.tac", "Ataqu\xC3\xA9", "/t/Ataqu\xC3\xA9"},
        {"/t/x.t\xC3\xA9\xC3\xA9\xC3\xA9", "/t/x.t\xC3\xA9\xC3\xA9\xC3\xA9.tac",
         "x.t\xC3\xA9\xC3\xA9\xC3\xA9", "/t/x.t\xC3\xA9\xC3\xA9\xC3\xA9"},
        {"/t.tac/ab\xC3\xA9\xC3\xA9\xC3\xA9", "/t.tac/ab\xC3\xA9\xC3\xA9\xC3\xA9", "a", "/t.tac/a"},
    };
    for (const auto& c : cases) {
#ifdef _WIN32
        const char* tacticName = c.windowsName;
#else
        const char* tacticName = c.posixName;
#endif
        const TacticDestination destination = DestinationFromChosenName(c.chosen);
        EXPECT_EQ(destination.path, c.written) << "chosen " << c.chosen;
        EXPECT_EQ(destination.tacticName, tacticName) << "chosen " << c.chosen;
    }
}

// Windows drops the dots and spaces that end a file's name, so the game finds "x.tac.." as
// "x.tac": the name rule sees the name stored, on Linux as on Windows.
TEST(DestinationFromChosenName, DropsTheDotsAndSpacesWindowsDropsFirst) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"x.tac..", "x.tac", "x"}, {"x.tac. .", "x.tac", "x"},
        {"y.tac ", "y.tac", "y"},  {"Attack. ", "Attack.tac", "Attack"},
        {"..", "...tac", ".."},  // the folder above stays so
    };
    for (const auto& [chosen, written, tacticName] : cases) {
        const TacticDestination destination = DestinationFromChosenName(chosen);
        EXPECT_EQ(destination.path, written) << "chosen " << chosen;
        EXPECT_EQ(destination.tacticName, tacticName) << "chosen " << chosen;
    }
}

TEST(EncodeTacticName, GivesOneWindows1252CodePerCharacter) {
#ifdef _WIN32
    if (GetACP() != 1252) {
        GTEST_SKIP() << "the system code page is " << GetACP() << ", not Windows-1252";
    }
#endif
    const std::pair<const char*, Bytes> cases[] = {
        {"Attack", {'A', 't', 't', 'a', 'c', 'k'}},
        {"Ataqu\xC3\xA9", {'A', 't', 'a', 'q', 'u', 0xE9}},  // é
        {"\xE2\x82\xAC", {0x80}},                            // €
        {"\xC5\xB8", {0x9F}},                                // Ÿ
        {"\xC2\xA0\xC3\xBF", {0xA0, 0xFF}},                  // Latin-1 range as it is
        {"\xC2\x81", {0x81}},                                // undefined byte, kept
        {"\xC2\x80", {'?'}},                                 // a C1 control 1252 lacks
        {"\xC5\x81", {'?'}},                                 // Ł: not in Windows-1252
        {"\xE6\x97\xA5", {'?'}},                             // a CJK character
        {"\xF0\x9F\x98\x80x", {'?', 'x'}},                   // four-byte character
        {"a\xFF"
         "b",
         {'a', '?', 'b'}},                  // invalid byte
        {"\xC3", {'?'}},                    // truncated sequence
        {"\xC0\xAF", {'?', '?'}},           // overlong form
        {"\xED\xA0\x80", {'?', '?', '?'}},  // encoded surrogate
        {"", {}},
    };
    for (const auto& [name, codes] : cases) {
        EXPECT_EQ(EncodeTacticName(name), codes) << "name " << name;
    }
}

// A block whose every byte differs from its neighbours, so that any shift in the image shows.
const TacticBlock kSampleBlock = BlockOf(5, 13);

void AppendWide(Bytes& bytes, std::string_view text) {
    for (const char c : text) {
        bytes.push_back(static_cast<std::uint8_t>(c));
        bytes.push_back(0x00);
    }
}

TEST(TacticFileImage, MatchesTheFileLayoutByteForByte) {
    // Assembled row by row from the layout table, independently of the encoder.
    Bytes expected = {0x02, 0x01, 0x63, 0x61, 0x74, 0x2E, 0x0F, 0x00, 0x00, 0x0F};
    expected.insert(expected.end(), {6, 0, 0, 0});
    AppendWide(expected, "Attack");
    expected.insert(expected.end(), {0x00, 0x00, 0x0C, 0x00, 0x00, 0x00});
    AppendWide(expected, "Quorvanteles");
    expected.insert(expected.end(), 6, 0x00);
    const TacticBlock block = kSampleBlock;
    expected.insert(expected.end(), block.begin(), block.end());
    ASSERT_EQ(expected.size(), 944U);

    const Bytes name = {'A', 't', 't', 'a', 'c', 'k'};
    EXPECT_EQ(TacticFileImage(name, block), expected);
}

TEST(TacticFileImage, NamesOfDifferentLengthsShiftTheSameTail) {
    const TacticBlock block = kSampleBlock;
    const Bytes empty = TacticFileImage({}, block);
    const Bytes longest = TacticFileImage(Bytes(127, 'x'), block);
    ASSERT_EQ(empty.size(), 932U);
    ASSERT_EQ(longest.size(), 932U + 254U);
    EXPECT_TRUE(std::equal(empty.begin(), empty.begin() + 10, longest.begin()));
    EXPECT_TRUE(std::equal(empty.begin() + 14, empty.end(), longest.begin() + 14 + 254));
    EXPECT_EQ(longest[10], 127);
}

TEST(TacticFileImage, RefusesANameOfMoreThan127Characters) {
    try {
        TacticFileImage(Bytes(128, 'x'), kSampleBlock);
        FAIL() << "a 128-character name was accepted";
    } catch (const ExtractionError& error) {
        EXPECT_STREQ(error.what(), "Tactic name is longer than 127 characters");
    }
}

}  // namespace

}  // namespace velloquin
