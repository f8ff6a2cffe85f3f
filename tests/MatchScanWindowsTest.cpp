// The match scan on Windows: it opens the match file without sharing, and takes paths beyond
// ASCII through UTF-16.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "MatchBuilder.h"
#include "OtherOpener.h"
#include "TempDir.h"
#include "velloquin/ErrorText.h"
#include "velloquin/MatchScan.h"

namespace velloquin {

namespace {

using Bytes = std::vector<std::uint8_t>;

// A match with one tactic block, at offset 11.
const MatchLayout kOneTactic{2000, {{10, BlockOf(0x55)}}, 0x55};

int CountTactics(const std::string& path) {
    int count = 0;
    FindTactics(path, [&](const FoundTactic&) { ++count; });
    return count;
}

TEST(FindTactics, CannotOpenAMatchFileAnotherProgramHoldsWithoutSharing) {
    TempDir dir;
    const std::string path = dir / "held.pkm";
    WriteBytes(path, MatchOf(kOneTactic));
    {
        const OtherOpener other(path, GENERIC_READ, 0);
        ASSERT_TRUE(other.isOpen());
        try {
            CountTactics(path);
            FAIL() << "the scan opened a file held without sharing";
        } catch (const ExtractionError& error) {
            EXPECT_EQ(error.what(), "Cannot open file " + path);
        }
    }
    EXPECT_EQ(CountTactics(path), 1);  // the same file, once let go
}

TEST(FindTactics, SharesTheMatchFileWithNobodyWhileScanning) {
    TempDir dir;
    const std::string path = dir / "match.pkm";
    WriteBytes(path, MatchOf(kOneTactic));
    int found = 0;
    FindTactics(path, [&](const FoundTactic&) {
        const OtherOpener reader(path, GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
        EXPECT_FALSE(reader.isOpen());
        EXPECT_EQ(reader.error(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        ++found;
    });
    EXPECT_EQ(found, 1);
    EXPECT_TRUE(OtherOpener(path, GENERIC_READ, 0).isOpen());  // and lets go when done
}

TEST(FindTactics, TakesPathsAsUtf8WhateverTheCodePage) {
    TempDir dir;
    for (const char* name : {"Derby \xC3\xA9t\xC3\xA9.pkm", "\xE6\x97\xA5 \xF0\x9F\x98\x80.pkm"}) {
        WriteBytes(dir / name, MatchOf(kOneTactic));
        EXPECT_EQ(CountTactics(dir / name), 1) << name;
    }
    // "Derby été.pkm" in Windows-1252 bytes is no name of that file, nor of any other.
    const std::string notUtf8 = Utf8FromPath(dir.path()) + "\\Derby \xE9t\xE9.pkm";
    try {
        CountTactics(notUtf8);
        FAIL() << "a path that is not UTF-8 was opened";
    } catch (const ExtractionError& error) {
        EXPECT_EQ(error.what(), "Cannot open file " + notUtf8);
    }
}

}  // namespace

}  // namespace velloquin
