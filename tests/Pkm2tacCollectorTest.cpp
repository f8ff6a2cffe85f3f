// pkm2tac for a collector: fingerprints, each distinct tactic written once (--unique), the
// summary line and the progress line. Run in process, on Linux and under Wine alike.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "Fingerprint.h"
#include "KnownTactics.h"
#include "MatchBuilder.h"
#include "Pkm2tacRuns.h"
#include "ProgressLine.h"
#include "SaveFixtures.h"
#include "ScopedCurrentFolder.h"
#include "TempDir.h"

namespace velloquin {

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

#ifdef _WIN32
// Wrote() looks for this character as kSep[0], so it must stay one character long. It appears in
// expected output only; the paths that the cases place or read back use '/' on both systems.
const std::string kSep = "\\";
#else
const std::string kSep = "/";
#endif

// Each argument is quoted with a space before it, so {"-u", "a.pkm"} gives " '-u' 'a.pkm'". The
// quotes keep an empty argument or one holding a space visible in a failure's trace.
std::string Joined(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& arg : args) {
        text += " '" + arg + "'";
    }
    return text;
}

// The values below were computed apart from this code, with `xxhsum -H3` (xxHash 0.8.1) over
// files holding the block's 882 bytes.
TEST(Fingerprint, IsXxh3OfTheBlockAsXxhsumPrintsIt) {
    const struct {
        TacticBlock block;
        const char* fingerprint;
    } cases[] = {
        {BlockOf(0x11), "475bc944c1956f47"},
        {BlockOf(0x22), "e9e757951b41e90c"},
        {BlockOf(1, 1), "c8d0c7b901691f9d"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FingerprintText(FingerprintOf(c.block)), c.fingerprint);
    }
}

// The changed blocks are compared with one another too, not just with the base, because each new
// fingerprint joins `seen` after its check.
TEST(Fingerprint, IsTheSameForEqualBlocksAndDiffersForAnyOtherByte) {
    const TacticBlock base = BlockOf(1, 1);
    TacticBlock copy = base;
    EXPECT_EQ(FingerprintOf(copy), FingerprintOf(base));
    std::vector<std::uint64_t> seen = {FingerprintOf(base)};
    // The first byte, one near the start, the middle one (882 / 2 = 441) and the last one (881),
    // so a hash that stops short of either end is noticed.
    for (const std::size_t at :
         {std::size_t{0}, std::size_t{2}, std::size_t{441}, kTacticBlockSize - 1}) {
        TacticBlock changed = base;
        // Flipping a bit changes the byte whatever it held before; assigning a fixed value could
        // leave the block as it was.
        changed[at] ^= 0x01;
        const std::uint64_t fingerprint = FingerprintOf(changed);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), fingerprint), 0) << "byte " << at;
        seen.push_back(fingerprint);
    }
}

// The middle value has two leading zero digits and letters, so it fails if the width is not padded
// or if the digits are written in upper case.
TEST(Fingerprint, IsWrittenWithSixteenDigitsLeadingZerosIncluded) {
    EXPECT_EQ(FingerprintText(0), "0000000000000000");
    EXPECT_EQ(FingerprintText(0x00ABCDEF01234567), "00abcdef01234567");
    EXPECT_EQ(FingerprintText(~std::uint64_t{0}), "ffffffffffffffff");
}

// Changes one byte of a tactic file at `at` (counted from its end when negative).
Bytes WithByte(Bytes file, std::ptrdiff_t at, std::uint8_t value) {
    // An `at` of -1 means the last byte, size - 1. The file is taken by value, so the caller's
    // copy keeps its bytes, and at() throws for a position outside the file instead of writing
    // past it.
    file.at(at < 0 ? file.size() - static_cast<std::size_t>(-at) : static_cast<std::size_t>(at)) =
        value;
    return file;
}

TEST(BlockOfTacticFile, TakesEveryFileLaidOutAsATacticFileWhoeverWroteIt) {
    // The second argument gives the block varied content, so a block cut out at a wrong offset
    // would not compare equal by chance.
    const TacticBlock block = BlockOf(0x42, 3);
    const Bytes good = ImageFor("Derby-1", block);  // L = 7: name at 14, person name at 34
    // One byte more and one byte less than a good file: the names' lengths fix the size exactly,
    // so a block that merely fits is not enough.
    Bytes longer = good;
    longer.push_back(0);
    const Bytes shorter(good.begin(), good.end() - 1);
    // 127 characters is the longest either name may be; the cases below add one 'n' to reach 128,
    // which is refused for both names.
    const std::u16string longest(127, u'n');
    // The name's length is a 32-bit number at offsets 10 to 13, low byte first. Setting byte 13 to
    // 1 makes it 7 + 16777216 while byte 10 still says 7, so a reader that looks at the low byte
    // alone would wrongly accept the file. Byte 33 does the same for the person name's length at
    // 30 to 33. Seven two-byte characters from 14 end at 28, where the zeros behind the name
    // begin.
    const struct {
        const char* why;
        Bytes file;
        bool taken;
    } cases[] = {
        {"as written", good, true},
        {"the empty name", ImageFor("", block), true},
        {"the longest name", ImageFor(std::string(127, 'n'), block), true},
        {"the game's own person name", TacticFileWrittenElsewhere(u"Derby", u"Ana Lima", block),
         true},
        {"no person name", TacticFileWrittenElsewhere(u"Derby", u"", block), true},
        {"both names empty", TacticFileWrittenElsewhere(u"", u"", block), true},
        {"both names as long as may be", TacticFileWrittenElsewhere(longest, longest, block), true},
        {"names in 16-bit characters", TacticFileWrittenElsewhere(u"Дерби", u"Жорж", block), true},
        {"a tactic name of 128", TacticFileWrittenElsewhere(longest + u'n', u"", block), false},
        {"a person name of 128", TacticFileWrittenElsewhere(u"", longest + u'n', block), false},
        {"a byte too many", longer, false},
        {"a byte too few", shorter, false},
        {"nothing", {}, false},
        {"another header", WithByte(good, 2, 'C'), false},
        {"a length that does not fit the size", WithByte(good, 10, 8), false},
        {"a length beyond 32 bits' low byte", WithByte(good, 13, 1), false},
        {"no zeros behind the name", WithByte(good, 28, 1), false},
        {"a person name length that does not fit the size", WithByte(good, 30, 13), false},
        {"a person name length beyond its low byte", WithByte(good, 33, 1), false},
        {"a byte in the six zeros", WithByte(good, 58, 1), false},
        {"the block itself may hold anything", WithByte(good, -1, 0xFF), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const std::optional<TacticBlock> found = BlockOfTacticFile(c.file);
        // An ASSERT, so that a wrong verdict ends the test here; the comparison below runs just
        // for the files that are taken.
        ASSERT_EQ(found.has_value(), c.taken);
        if (found) {
            // A taken file ends with its block, so the expected bytes are the last 882 whatever
            // the lengths of the names. The subtraction cannot wrap, since a file shorter than a
            // block is not among those taken.
            const auto start = static_cast<std::ptrdiff_t>(c.file.size() - kTacticBlockSize);
            EXPECT_TRUE(std::equal(found->begin(), found->end(), c.file.begin() + start));
        }
    }
}

// A hash that makes all blocks collide, since a real collision of 64-bit fingerprints cannot be
// had for a test.
std::uint64_t SameForAll(const TacticBlock& /*block*/) {
    return 7;
}

TEST(KnownTactics, ComparesTheBlocksWhenFingerprintsAreEqual) {
    // The answers have to be the same with the real hash and with one that always collides: the
    // hash may narrow the search, but equality of the blocks decides.
    for (const KnownTactics::BlockHash hash : {&FingerprintOf, &SameForAll}) {
        KnownTactics known(hash);
        // A home is either a file in the folder or a tactic of a match; both kinds are stored
        // here, so that find() is seen to return the right one of the two.
        known.add(BlockOf(1), TacticHome{"one.tac", {}, 0});
        known.add(BlockOf(2), TacticHome{{}, "two.pkm", 2});
        known.add(BlockOf(1), TacticHome{"again.tac", {}, 0});  // the first home stays
        // find() returns a null pointer for an unknown block, so the ASSERT has to come before the
        // pointer is used.
        ASSERT_NE(known.find(BlockOf(1)), nullptr);
        EXPECT_EQ(known.find(BlockOf(1))->file, "one.tac");
        ASSERT_NE(known.find(BlockOf(2)), nullptr);
        EXPECT_EQ(known.find(BlockOf(2))->match, "two.pkm");
        // Under SameForAll this block shares fingerprint 7 with the stored ones, yet it must be
        // reported as unknown.
        EXPECT_EQ(known.find(BlockOf(3)), nullptr);
    }
}

// The bytes that BlocksInARow() puts between blocks. The offsets expected in the listing test are
// worked out from it, so both follow when it changes.
constexpr std::size_t kGap = 100;

// Computed with the code under test, so the listing cases check where a fingerprint is printed and
// not its value; the fixed values in the first Fingerprint test cover that.
std::string Fp(std::uint8_t fill) {
    return FingerprintText(FingerprintOf(BlockOf(fill)));
}

// Every --unique case's folder: matches by the fills of their tactics, and the folder out.
void MakeMatches(const TempDir& dir) {
    // The fills overlap on purpose: 0x22 is in a.pkm and b.pkm, 0x11 in a.pkm and c.pkm, and 0x44
    // twice in d.pkm. The expected lines and counts of the tests below depend on this table, so
    // changing a fill changes them as well.
    const struct {
        const char* name;
        std::vector<std::uint8_t> fills;
    } matches[] = {
        {"a.pkm", {0x11, 0x22}}, {"b.pkm", {0x22, 0x33}}, {"c.pkm", {0x11}},
        {"d.pkm", {0x44, 0x44}}, {"none.pkm", {}},
    };
    for (const auto& match : matches) {
        std::vector<TacticBlock> blocks;
        for (const std::uint8_t fill : match.fills) {
            blocks.push_back(BlockOf(fill));
        }
        WriteBytes(dir / match.name, MatchOf(BlocksInARow(blocks, kGap)));
    }
    // create_directory() makes one level only, so this folder must exist before a test creates
    // "out/folder.tac" in it.
    fs::create_directory(dir.path() / "out");
}

std::string Wrote(const std::string& match, int slot, const std::string& file) {
    // Without a separator rfind() gives npos, and npos + 1 wraps to 0, so the whole of "a-1.tac"
    // is taken; "out/a-1.tac" gives "a-1.tac" as well. Cutting four characters then leaves the
    // tactic name "a-1", so `file` has to end in ".tac".
    const std::string name = file.substr(file.rfind(kSep[0]) + 1);
    return match + ": tactic " + std::to_string(slot) + " -> " + file + " (tactic name \"" +
           name.substr(0, name.size() - 4) + "\")\n";
}

std::string Same(const std::string& match, int slot, const std::string& file) {
    // `file` is the path of the copy that is kept, either found in the folder or written earlier
    // in the run, and not the name this tactic would have had.
    return match + ": tactic " + std::to_string(slot) + " is the same as " + file +
           ", not written\n";
}

std::string PassedOver(const std::string& file) {
    // This one belongs to standard error, unlike the lines of Wrote() and Same(), so the cases put
    // it in `err`.
    return "pkm2tac: " + file + ": not a tactic file, passed over.\n";
}

Bytes WithoutLastByte(Bytes file) {
    // The file must not be empty, as pop_back() on an empty vector is undefined. The caller's
    // bytes are untouched, since the parameter is a copy.
    file.pop_back();
    return file;
}

// A file put into the folder before the run. Its bytes must be the same afterwards unless the case
// also lists its path as written.
struct Existing {
    std::string path;
    Bytes bytes;
};

// A file the run must leave behind. The fill is enough to describe it, because the name inside the
// file has to be the file's own name without ".tac".
struct Written {
    std::string path;
    std::uint8_t fill;
};

// Longer than a block by 62 bytes, so it is not refused just for being too short to hold one.
const Bytes kNotATactic(944, 0x7E);

TEST(Pkm2tacUnique, WritesEachDistinctTacticOnceAcrossMatchesAndTheFolder) {
    // The argument is plain "out"; the program joins it to the file name with the system's
    // separator, which is what the expected lines must show.
    const std::string out = "out" + kSep;
    // In a summary the counts have to add up: in the first case 5 tactics found are 3 written, 0
    // in the folder, 2 repeated and 0 failed. Repeated means a copy of a tactic first met in this
    // run; a copy of one that was in the folder at the start counts as already there, even when
    // several matches hold it. Cases with a single match expect no summary.
    const struct {
        const char* why;
        std::vector<std::string> args;
        std::vector<Existing> existing;
        std::string out;
        std::string err;
        int status;
        std::vector<Written> written;
    } cases[] = {
        {"across matches: the first holder names the file",
         {"--unique", "a.pkm", "b.pkm", "c.pkm"},
         {},
         Wrote("a.pkm", 1, "a-1.tac") + Wrote("a.pkm", 2, "a-2.tac") + Same("b.pkm", 1, "a-2.tac") +
             Wrote("b.pkm", 2, "b-2.tac") + Same("c.pkm", 1, "a-1.tac"),
         "pkm2tac: 3 matches: 3 with tactics, 0 without, 0 unreadable; 5 tactics found: 3 written, "
         "0 already in the folder, 2 repeated in this run, 0 failed.\n",
         0,
         {{"a-1.tac", 0x11}, {"a-2.tac", 0x22}, {"b-2.tac", 0x33}}},
        {"twice in one match",
         {"-u", "d.pkm"},
         {},
         Wrote("d.pkm", 1, "d-1.tac") + Same("d.pkm", 2, "d-1.tac"),
         "",
         0,
         {{"d-1.tac", 0x44}}},
        {"against the folder: names that differ, files that are no tactic files",
         {"-u", "-d", "out", "a.pkm", "b.pkm"},
         {{"out/Mine.tac", ImageFor("Mine", BlockOf(0x22))},
          {"out/UPPER.TAC", ImageFor("UPPER", BlockOf(0x33))},
          {"out/notes.txt", ImageFor("notes", BlockOf(0x11))},  // not a .tac: not looked at
          {"out/junk.tac", kNotATactic},
          {"out/cut.tac", WithoutLastByte(ImageFor("cut", BlockOf(0x11)))},
          // The block at the end, but not behind the writer's header.
          {"out/fake.tac", WithByte(ImageFor("fake", BlockOf(0x11)), 0, 0x03)},
          {"out/empty.tac", {}}},
         Wrote("a.pkm", 1, out + "a-1.tac") + Same("a.pkm", 2, out + "Mine.tac") +
             Same("b.pkm", 1, out + "Mine.tac") + Same("b.pkm", 2, out + "UPPER.TAC"),
         // Files named as tactic files that are none are named too, in the order of their names.
         PassedOver(out + "cut.tac") + PassedOver(out + "empty.tac") +
             PassedOver(out + "fake.tac") + PassedOver(out + "folder.tac") +
             PassedOver(out + "junk.tac") +
             "pkm2tac: 2 matches: 2 with tactics, 0 without, 0 unreadable; 4 tactics found: "
             "1 written, 3 already in the folder, 0 repeated in this run, 0 failed.\n",
         0,
         {{"out/a-1.tac", 0x11}}},
        {"of two files with one tactic, the first by name is named",
         {"-u", "c.pkm"},
         {{"z.tac", ImageFor("z", BlockOf(0x11))}, {"m.tac", ImageFor("m", BlockOf(0x11))}},
         Same("c.pkm", 1, "m.tac"),
         "",
         0,
         {}},
        {"with --tactic",
         {"-u", "-t", "1", "a.pkm", "b.pkm", "c.pkm"},
         {},
         Wrote("a.pkm", 1, "a-1.tac") + Wrote("b.pkm", 1, "b-1.tac") + Same("c.pkm", 1, "a-1.tac"),
         "pkm2tac: 3 matches: 3 with tactics, 0 without tactic 1, 0 unreadable; 3 tactics found: "
         "2 written, 0 already in the folder, 1 repeated in this run, 0 failed.\n",
         0,
         {{"a-1.tac", 0x11}, {"b-1.tac", 0x22}}},
        {"quiet: nothing but errors",
         {"-qu", "a.pkm", "c.pkm"},
         {},
         "",
         "",
         0,
         {{"a-1.tac", 0x11}, {"a-2.tac", 0x22}}},
        {"a file in the way that is no tactic keeps its name, the tactic takes the next",
         {"-u", "a.pkm", "c.pkm"},
         {{"a-1.tac", kNotATactic}},
         Wrote("a.pkm", 1, "a-1 (2).tac") + Wrote("a.pkm", 2, "a-2.tac") +
             Same("c.pkm", 1, "a-1 (2).tac"),
         "pkm2tac: a-1.tac: not a tactic file, passed over.\n"
         "pkm2tac: 2 matches: 2 with tactics, 0 without, 0 unreadable; 3 tactics found: 2 written, "
         "0 already in the folder, 1 repeated in this run, 0 failed.\n",
         0,
         {{"a-1 (2).tac", 0x11}, {"a-2.tac", 0x22}}},
        {"a distinct tactic under the chosen name is kept, with --force too",
         {"-fu", "c.pkm"},
         {{"c-1.tac", ImageFor("c-1", BlockOf(0x55))}},
         Wrote("c.pkm", 1, "c-1 (2).tac"),
         "",
         0,
         {{"c-1 (2).tac", 0x11}}},
        {"with --force too a file that is no tactic is kept",
         {"-fu", "c.pkm"},
         {{"c-1.tac", kNotATactic}},
         Wrote("c.pkm", 1, "c-1 (2).tac"),
         "pkm2tac: c-1.tac: not a tactic file, passed over.\n",
         0,
         {{"c-1 (2).tac", 0x11}}},
        {"a tactic file another program wrote, another person name in it, is a tactic file",
         {"-u", "-d", "out", "a.pkm", "c.pkm"},
         {{"out/Game.tac", TacticFileWrittenElsewhere(u"Derby", u"Ana Lima", BlockOf(0x11))},
          {"out/a-2.tac", TacticFileWrittenElsewhere(u"Дерби", u"", BlockOf(0x99))}},
         Same("a.pkm", 1, out + "Game.tac") + Wrote("a.pkm", 2, out + "a-2 (2).tac") +
             Same("c.pkm", 1, out + "Game.tac"),
         PassedOver(out + "folder.tac") +
             "pkm2tac: 2 matches: 2 with tactics, 0 without, 0 unreadable; 3 tactics found: "
             "1 written, 2 already in the folder, 0 repeated in this run, 0 failed.\n",
         0,
         {{"out/a-2 (2).tac", 0x22}}},
        {"with --force another program's file of another tactic is kept",
         {"-fu", "c.pkm"},
         {{"c-1.tac", TacticFileWrittenElsewhere(u"c-1", u"Ana Lima", BlockOf(0x99))}},
         Wrote("c.pkm", 1, "c-1 (2).tac"),
         "",
         0,
         {{"c-1 (2).tac", 0x11}}},
        {"without --unique, --force replaces a file that is no tactic",
         {"-f", "c.pkm"},
         {{"c-1.tac", kNotATactic}},
         Wrote("c.pkm", 1, "c-1.tac"),
         "",
         0,
         {{"c-1.tac", 0x11}}},
        {"without --unique every copy is written",
         {"-q", "a.pkm", "c.pkm"},
         {{"Mine.tac", ImageFor("Mine", BlockOf(0x11))}},
         "",
         "",
         0,
         {{"a-1.tac", 0x11}, {"a-2.tac", 0x22}, {"c-1.tac", 0x11}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.why) + ":" + Joined(c.args));
        const TempDir dir;
        MakeMatches(dir);
        // After MakeMatches(), because some of these files go into the folder "out" that it
        // creates.
        for (const Existing& file : c.existing) {
            WriteBytes(dir / file.path, file.bytes);
        }
        // A folder with a tactic file's name. Runs with "-d out" and --unique must pass over it
        // with a message; those that search the current folder say nothing of it, which shows that
        // the search does not go down into subfolders.
        fs::create_directory(dir.path() / "out" / "folder.tac");
        // Taken once everything is in place, so that the files the run adds are the whole
        // difference.
        const std::vector<std::string> before = FilesUnder(dir.path());
        const ProgramResult result = RunPkm2tacInProcess(c.args, dir.path());
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.status, c.status);
        // What was there is there still, unless the case writes over it.
        for (const Existing& file : c.existing) {
            // True just for the case where --force without --unique replaces c-1.tac; in the
            // others no path is both in `existing` and in `written`.
            const bool writtenOver =
                std::any_of(c.written.begin(), c.written.end(),
                            [&](const Written& w) { return w.path == file.path; });
            if (!writtenOver) {
                EXPECT_EQ(ReadBytes(dir / file.path), file.bytes) << file.path;
            }
        }
        std::vector<std::string> expected = before;
        for (const Written& file : c.written) {
            // The image is built from the file's stem, so for "out/a-2 (2).tac" the tactic name
            // stored inside must be "a-2 (2)" and not the "a-2" first chosen.
            EXPECT_EQ(ReadBytes(dir / file.path),
                      ImageFor(fs::path(file.path).stem().string(), BlockOf(file.fill)))
                << file.path;
            expected.push_back(file.path);
        }
        // The order of `written` does not matter thanks to the sort. A file that is written over
        // is in the list twice, once from `before` and once from `written`, and unique() drops the
        // second only when the two are neighbours.
        std::sort(expected.begin(), expected.end());
        expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
        // Comparing the whole list also catches files that no case expects, such as a temporary
        // file left behind.
        EXPECT_EQ(FilesUnder(dir.path()), expected);
    }
}

TEST(Pkm2tacUnique, ARunOverAGrowingCollectionWritesOnlyTheNewTactics) {
    const TempDir dir;
    MakeMatches(dir);
    const std::string out = "out" + kSep;
    // The first run leaves a-1.tac (0x11) and a-2.tac (0x22) in the folder, which the second run
    // has to recognise from the files alone.
    ProgramResult result = RunPkm2tacInProcess({"-qu", "-d", "out", "a.pkm"}, dir.path());
    ASSERT_EQ(result.status, 0) << result.err;
    // The player renames one of the files; it is still the same tactic.
    fs::rename(dir.path() / "out" / "a-2.tac", dir.path() / "out" / "Pressing.tac");
    result = RunPkm2tacInProcess({"-u", "-d", "out", "a.pkm", "b.pkm"}, dir.path());
    EXPECT_EQ(result.out,
              Same("a.pkm", 1, out + "a-1.tac") + Same("a.pkm", 2, out + "Pressing.tac") +
                  Same("b.pkm", 1, out + "Pressing.tac") + Wrote("b.pkm", 2, out + "b-2.tac"));
    EXPECT_EQ(
        result.err,
        "pkm2tac: 2 matches: 2 with tactics, 0 without, 0 unreadable; 4 tactics found: 1 written, "
        "3 already in the folder, 0 repeated in this run, 0 failed.\n");
    EXPECT_EQ(result.status, 0);
    // There is no new a-2.tac, although that name is free again. "Pressing.tac" comes first
    // because capitals sort before small letters.
    EXPECT_EQ(FilesUnder(dir.path() / "out"),
              (std::vector<std::string>{"Pressing.tac", "a-1.tac", "b-2.tac"}));
}

std::string Listed(const std::string& match, int slot, std::uint64_t offset, std::uint8_t fill,
                   const std::string& end = {}) {
    // `end` is the mark that --unique adds; when it is empty its comma is left out too.
    return match + ": tactic " + std::to_string(slot) + " at offset " + std::to_string(offset) +
           ", fingerprint " + Fp(fill) + (end.empty() ? "" : ", " + end) + "\n";
}

TEST(Pkm2tacUnique, ListsFingerprintsAndMarksTheCopies) {
    // The listed offsets allow one byte beyond the gap before each block: the first is at 100 + 1
    // = 101 and the second at 101 + 882 + 100 + 1 = 1084.
    constexpr std::uint64_t kFirst = kGap + 1;
    constexpr std::uint64_t kSecond = kFirst + kTacticBlockSize + kGap + 1;
    // When listing, nothing is written, so a copy of an earlier tactic is named by its slot and
    // match and not by a file. The six tactics of the second case are 0x11, 0x22 and 0x44 as new,
    // 0x33 as already in the folder, and the second 0x22 and 0x44 as repeated.
    const struct {
        const char* why;
        std::vector<std::string> args;
        std::string out;
        std::string err;
    } cases[] = {
        {"fingerprints, no marks without --unique",
         {"-l", "a.pkm", "c.pkm"},
         Listed("a.pkm", 1, kFirst, 0x11) + Listed("a.pkm", 2, kSecond, 0x22) +
             Listed("c.pkm", 1, kFirst, 0x11),
         "pkm2tac: 2 matches: 2 with tactics, 0 without, 0 unreadable; 3 tactics found.\n"},
        {"copies of earlier matches and of the folder's files marked, new ones with their names",
         {"-lu", "-d", "out", "a.pkm", "b.pkm", "d.pkm", "none.pkm"},
         Listed("a.pkm", 1, kFirst, 0x11, "would be written as out" + kSep + "a-1.tac") +
             Listed("a.pkm", 2, kSecond, 0x22, "would be written as out" + kSep + "a-2.tac") +
             Listed("b.pkm", 1, kFirst, 0x22, "same as tactic 2 of a.pkm") +
             Listed("b.pkm", 2, kSecond, 0x33, "same as out" + kSep + "Kept.tac") +
             Listed("d.pkm", 1, kFirst, 0x44, "would be written as out" + kSep + "d-1.tac") +
             Listed("d.pkm", 2, kSecond, 0x44, "same as tactic 1 of d.pkm") +
             "none.pkm: no tactic found\n",
         "pkm2tac: 4 matches: 3 with tactics, 1 without, 0 unreadable; 6 tactics found: 3 new, 1 "
         "already in the folder, 2 repeated in this run.\n"},
        {"the current folder when there is no --directory",
         {"-lut2", "b.pkm"},
         Listed("b.pkm", 2, kSecond, 0x33, "same as Here.tac"),
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.why) + ":" + Joined(c.args));
        const TempDir dir;
        MakeMatches(dir);
        // Both files hold the same tactic in different folders, so the name printed for 0x33 tells
        // which folder was searched.
        WriteBytes(dir / "out/Kept.tac", ImageFor("Kept", BlockOf(0x33)));
        WriteBytes(dir / "Here.tac", ImageFor("Here", BlockOf(0x33)));
        const std::vector<std::string> before = FilesUnder(dir.path());
        const ProgramResult result = RunPkm2tacInProcess(c.args, dir.path());
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.status, 0);
        // Listing must leave the folder as it was, even where a line says "would be written as".
        EXPECT_EQ(FilesUnder(dir.path()), before);
    }
}

TEST(Pkm2tacUnique, CannotNameItsOwnFile) {
    const TempDir dir;
    MakeMatches(dir);
    // With -t1 there is a single tactic to write, so the refusal comes from combining the two
    // options and not from one name for several tactics.
    const ProgramResult result = RunPkm2tacInProcess({"-u", "-t1", "-o", "A", "a.pkm"}, dir.path());
    EXPECT_EQ(result.err,
              "pkm2tac: '--output' cannot be used with '--unique'.\n"
              "Try 'pkm2tac --help' for more information.\n");
    EXPECT_EQ(result.status, 2);
}

// A run the user ends (Ctrl+C, kill, a closed console) stops before the next file is written:
// each file written has its line, which reached standard output before the next save began, and
// the last line says the run was interrupted.
TEST(Pkm2tacInterrupted, StopsBetweenFilesWithALineForEachFileWritten) {
    // a.pkm holds two tactics and b.pkm two, so one line ends the run inside a.pkm and three lines
    // end it inside b.pkm. The match being handled counts as done in the message: "after 1 of 3"
    // and "after 2 of 3".
    const struct {
        std::size_t linesBefore;  // the run is interrupted once standard output holds these
        const char* last;
    } cases[] = {
        {0, "pkm2tac: interrupted after 0 of 3 matches.\n"},
        {1, "pkm2tac: interrupted after 1 of 3 matches.\n"},
        {3, "pkm2tac: interrupted after 2 of 3 matches.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.linesBefore);
        const TempDir dir;
        MakeMatches(dir);
        std::istringstream in;
        std::ostringstream out;
        std::ostringstream err;
        Terminals terminals;
        // Asked by the run itself, so the moment of interruption is exact and needs no signal or
        // timing. It looks at `out` as it stands, which means that a line held back until after
        // the next save would let one file too many be written. With 0 it is true from the first
        // call.
        terminals.interrupted = [&] {
            const std::string text = out.str();
            return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) >=
                   c.linesBefore;
        };
        // Makes "out", "run.csv" and the matches resolve inside the temporary folder. It is
        // declared after `dir` and so destroyed before it.
        const ScopedCurrentFolder inDir(dir.path());
        const int status =
            RunPkm2tac({"-d", "out", "--report", "run.csv", "a.pkm", "b.pkm", "c.pkm"}, in, out,
                       err, terminals);
        EXPECT_EQ(status, kExitInterrupted);
        const std::vector<std::string> written = FilesUnder(dir.path() / "out");
        // As many files as lines: one more would be a file saved after the interruption was due.
        // The indexing below relies on the sizes too.
        ASSERT_EQ(written.size(), c.linesBefore);
        std::istringstream lines(out.str());
        std::size_t count = 0;
        for (std::string line; std::getline(lines, line); ++count) {
            ASSERT_LT(count, written.size());
            // The names in sorted order (a-1, a-2, b-1) are also the order of writing, so line and
            // file can be paired by index. The blank at the end keeps a longer name from matching.
            EXPECT_NE(line.find(" -> out" + kSep + written[count] + " "), std::string::npos)
                << line;
        }
        EXPECT_EQ(count, written.size());
        // The report of the tactics handled so far: a line for each file written.
        const std::string report = ReadText(dir / "run.csv");
        std::size_t reported = 0;
        // The search starts behind the first "\r\n", which skips the heading line. Each further
        // "\r\n" ends one row, so a report with just its heading gives no rows.
        for (std::size_t end = report.find("\r\n", report.find("\r\n") + 2);
             end != std::string::npos; end = report.find("\r\n", end + 2), ++reported) {
            ASSERT_LT(reported, written.size());
            // The row begins after the line end before it; searching back from end - 1 finds that
            // one and not the row's own.
            const std::size_t start = report.rfind('\n', end - 1) + 1;
            EXPECT_NE(report.substr(start, end - start)
                          .find(",written,out" + kSep + written[reported] + ","),
                      std::string::npos)
                << report;
        }
        EXPECT_EQ(reported, written.size());
        const std::string shown = err.str();
        // Keeps the subtraction below from wrapping when less was printed than expected. Just the
        // end is compared, so other messages may come before it.
        ASSERT_GE(shown.size(), std::string(c.last).size());
        EXPECT_EQ(shown.substr(shown.size() - std::string(c.last).size()), c.last) << shown;
    }
}

TEST(Pkm2tacSummary, EndsARunOverMoreThanOneMatchUnlessQuiet) {
    // The kinds of matches add up to the total: with -t2, a.pkm has a tactic 2, c.pkm and none.pkm
    // do not, and missing.pkm cannot be read, so 1 + 2 + 1 = 4.
    const struct {
        const char* why;
        std::vector<std::string> args;
        std::string summary;  // the last line of standard error, "" for none
    } cases[] = {
        {"one match: no summary", {"a.pkm"}, ""},
        {"one match listed: no summary", {"-l", "a.pkm"}, ""},
        {"two matches",
         {"a.pkm", "b.pkm"},
         "pkm2tac: 2 matches: 2 with tactics, 0 without, 0 unreadable; 4 tactics found: 4 written, "
         "0 already in the folder, 0 repeated in this run, 0 failed.\n"},
        {"quiet", {"-q", "a.pkm", "b.pkm"}, ""},
        {"one read of two, one tactic: singular",
         {"c.pkm", "missing.pkm"},
         "pkm2tac: 2 matches: 1 with tactics, 0 without, 1 unreadable; 1 tactic found: 1 written, "
         "0 "
         "already in the folder, 0 repeated in this run, 0 failed.\n"},
        {"matches of every kind counted",
         {"-t2", "a.pkm", "c.pkm", "none.pkm", "missing.pkm"},
         "pkm2tac: 4 matches: 1 with tactics, 2 without tactic 2, 1 unreadable; 1 tactic found: 1 "
         "written, 0 already in the folder, 0 repeated in this run, 0 failed.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.why) + ":" + Joined(c.args));
        const TempDir dir;
        MakeMatches(dir);
        const ProgramResult result = RunPkm2tacInProcess(c.args, dir.path());
        // Starts at size - 2 to step over the final line end and find the one before the last
        // line. With a single line there is none, and the text is taken from 0.
        const std::size_t lastLine = result.err.rfind('\n', result.err.size() - 2);
        const std::string last =
            result.err.empty()
                ? ""
                : result.err.substr(lastLine == std::string::npos ? 0 : lastLine + 1);
        if (c.summary.empty()) {
            EXPECT_EQ(result.err.find("matches read"), std::string::npos) << result.err;
            EXPECT_EQ(result.err.find("match read"), std::string::npos) << result.err;
        } else {
            EXPECT_EQ(last, c.summary) << result.err;
        }
    }
}

// A progress line on a terminal whose clock the test moves.
struct ProgressFixture {
    // The lambda reads `now` through `this` at each call, so a test moves the clock by changing
    // the member. It also ties the line to this very object: a moved or copied fixture would still
    // read the old one's clock.
    explicit ProgressFixture(int columns) : line(terminal, out, columns, [this] { return now; }) {}

    // Empties the stream as well, so each check sees just what was drawn since the last one, and
    // "" means that nothing was.
    std::string drawn() {
        std::string text = terminal.str();
        terminal.str("");
        return text;
    }

    // Members are constructed in the order they are declared, so the clock and both streams must
    // stay above `line`, which is given references to them.
    std::chrono::steady_clock::time_point now{};
    std::ostringstream terminal;
    std::ostringstream out;
    ProgressLine line;
};

using std::chrono::milliseconds;

TEST(ProgressLine, AppearsAfterASecondAndIsRedrawnInPlaceThenCleared) {
    ProgressFixture progress(80);
    progress.line.show(0, 3, "a.pkm");
    progress.now += milliseconds(999);
    progress.line.show(1, 3, "b.pkm");
    EXPECT_EQ(progress.drawn(), "") << "a run of less than a second shows nothing";
    progress.line.clear();
    EXPECT_EQ(progress.drawn(), "") << "nothing drawn, nothing cleared";

    // Now exactly 1000 ms since the start; the limit itself counts as reached.
    progress.now += milliseconds(1);
    progress.line.show(1, 3, "some/b-long.pkm");
    EXPECT_EQ(progress.drawn(), "\rpkm2tac: 1 of 3 matches done, reading some/b-long.pkm");
    // 50 ms after the last drawing is too soon. The next step makes it 100 ms, which is just
    // enough.
    progress.now += milliseconds(50);
    progress.line.show(2, 3, "c.pkm");
    EXPECT_EQ(progress.drawn(), "") << "redrawn at most ten times a second";
    progress.now += milliseconds(50);
    progress.line.show(2, 3, "c.pkm");
    // The shorter line covers what is left of the longer one.
    EXPECT_EQ(progress.drawn(),
              "\rpkm2tac: 2 of 3 matches done, reading c.pkm" + std::string(10, ' '));
    // The line with "some/b-long.pkm" is 53 characters long and the one with "c.pkm" 43, hence the
    // 10 blanks above. Clearing has to cover all 53 columns and return the cursor to the start, so
    // that the next output begins on an empty line.
    progress.line.clear();
    EXPECT_EQ(progress.drawn(), "\r" + std::string(53, ' ') + "\r");
    // After clearing there is nothing on the screen to remove, so a second call must not write
    // blanks again.
    progress.line.clear();
    EXPECT_EQ(progress.drawn(), "");
}

TEST(ProgressLine, KeepsToOneLineOfTheTerminal) {
    // The text before the match name takes 38 columns and the name may use the rest but one. With
    // 53 columns that is 14, and ".../b-long.pkm" has 14. With 50 it is 11: three dots, "r-", two
    // for the ü and ".pkm". With 62 it is 23: "saves/" 6, dots 3, "inal/" 5 and "Derby.pkm" 9.
    // With 20 even the fixed text does not fit, and just the count is shown.
    const struct {
        int columns;
        std::string match;
        std::string shown;
    } cases[] = {
        // The last column stays free.
        {54, "some/b-long.pkm", "\rpkm2tac: 1 of 3 matches done, reading some/b-long.pkm"},
        {53, "some/b-long.pkm", "\rpkm2tac: 1 of 3 matches done, reading .../b-long.pkm"},
        // Cut between characters; ü is counted as two columns.
        {50, "M\xC3\xBCller-\xC3\xBC.pkm",
         "\rpkm2tac: 1 of 3 matches done, reading ...r-\xC3\xBC.pkm"},
        {20, "a.pkm", "\r1 of 3"},
        // The file name whole, the folder cut in its middle: the season and the match stay.
        {62, "saves/2005-06/FA Cup/Quarter final/Derby.pkm",
         "\rpkm2tac: 1 of 3 matches done, reading saves/...inal/Derby.pkm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.columns);
        ProgressFixture progress(c.columns);
        // The second of waiting runs from the construction of the line, not from the first show(),
        // so this first call draws at once.
        progress.now += milliseconds(1000);
        progress.line.show(1, 3, c.match);
        EXPECT_EQ(progress.drawn(), c.shown);
    }
}

TEST(ProgressLine, IsNeverDrawnWhereThereIsNoTerminal) {
    // A width of 0 stands for no terminal. The five seconds that follow rule out the waiting time
    // as the reason for the silence.
    ProgressFixture progress(0);
    progress.now += milliseconds(5000);
    progress.line.show(1, 3, "b.pkm");
    progress.line.clear();
    EXPECT_EQ(progress.drawn(), "");
}

TEST(ProgressLine, LetsLinesPrintedBeforeItComeFirst) {
    // One screen for both streams, as a terminal shows them; out buffered as standard output
    // is, reaching the screen only when flushed.
    std::stringbuf shared;
    std::ostream screen(&shared);
    // Passes its text on when flushed: std::ostream::flush() ends in sync(), while writing
    // characters, a line end included, just stores them.
    struct Buffered : std::stringbuf {
        std::ostream* screen = nullptr;
        int sync() override {
            *screen << str();
            // Emptied after being passed on, or the next flush would put the same text on the
            // screen again.
            str("");
            return 0;
        }
    } outBuffer;
    // Must be set before the first flush, as sync() writes through the pointer without checking
    // it.
    outBuffer.screen = &screen;
    std::ostream out(&outBuffer);
    std::chrono::steady_clock::time_point now{};
    ProgressLine line(screen, out, 80, [&] { return now; });
    // Still held in outBuffer at this point, since "\n" does not flush. It can reach the screen
    // ahead of the progress line only if show() flushes `out` before it draws.
    out << "a.pkm: tactic 1 -> a-1.tac\n";
    now += milliseconds(1000);
    line.show(1, 2, "b.pkm");
    EXPECT_EQ(shared.str(),
              "a.pkm: tactic 1 -> a-1.tac\n"
              "\rpkm2tac: 1 of 2 matches done, reading b.pkm");
}

// A console of 80 columns wraps a line of 80 characters before its line end, leaving an empty
// line after it.
TEST(Pkm2tacHelp, FitsAnEightyColumnConsole) {
    const TempDir dir;
    const ProgramResult result = RunPkm2tacInProcess({"--help"}, dir.path());
    // If the help failed, `out` could be empty and the loop below would pass without having
    // checked a line.
    ASSERT_EQ(result.status, 0);
    std::istringstream lines(result.out);
    std::string line;
    while (std::getline(lines, line)) {
        // getline() has taken off the line end, so this is the text alone. size() counts bytes, so
        // a character outside ASCII would count as more than one column.
        EXPECT_LE(line.size(), 79U) << line;
    }
}

}  // namespace

}  // namespace velloquin
