// pkm2tac on a scratch folder of generated matches: its output, error output, exit status and
// the files it leaves are compared with what it promises. Run in process, but for a standard
// output that fails, which needs the real program.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Fingerprint.h"
#include "MatchBuilder.h"
#include "Pkm2tacRuns.h"
#include "SaveFixtures.h"
#include "TempDir.h"
#include "velloquin/MatchScan.h"

namespace velloquin {

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

using Result = ProgramResult;

// Quotes each argument, so that an empty one still shows in a failure message: {"-o", ""} gives "
// '-o' ''". The leading space separates the arguments from the colon the callers put before them.
std::string Joined(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& arg : args) {
        text += " '" + arg + "'";
    }
    return text;
}

// A signature begins with 0x00, so a gap filled with 0xEE cannot start one; the blocks placed on
// purpose are the ones to be found.
constexpr std::uint8_t kFiller = 0xEE;
// Passed to BlocksInARow and used in both offsets below. Another value moves the blocks, and the
// 101 and 1084 written out in the expected listings have to follow.
constexpr std::size_t kGap = 100;
// Where the blocks of the matches below start, laid out by BlocksInARow: behind the first gap
// and its signature's 0x00, and behind the first block, the second gap and its 0x00.
constexpr std::uint64_t kFirstOffset = kGap + 1;
// With a block of 882 bytes this is 101 + 882 + 100 + 1 = 1084.
constexpr std::uint64_t kSecondOffset = kFirstOffset + kTacticBlockSize + kGap + 1;

// The matches every test finds in its folder, by the block fill of each tactic.
const std::map<std::string, std::vector<std::uint8_t>> kMatches = {
    {"none.pkm", {}},
    {"one.pkm", {0x11}},
    {"two.pkm", {0x22, 0x33}},
    {"some/path/Derby.pkm", {0x44, 0x55}},
    {"a.b.pkm", {0x66}},
    {"Derby", {0x77}},
    {"M\xC3\xBCller.pkm", {0x88}},
    {std::string(125, 'x') + ".pkm", {0x99}},  // "x...x-1": the longest tactic name, 127
    {std::string(126, 'y') + ".pkm", {0x99}},  // "y...y-1": one character too long
    {"-t2", {0xAA}},
};

// Every test's folder: the matches above, a match whose second block is cut short, one too
// short for any window, and two empty folders.
void MakeMatches(const TempDir& dir) {
    // An empty list of fills, as for none.pkm, still writes a match, one made without blocks, so
    // "no tactic found" is tested on a readable file and not on a missing one.
    for (const auto& [name, fills] : kMatches) {
        std::vector<TacticBlock> blocks;
        for (const std::uint8_t fill : fills) {
            blocks.push_back(BlockOf(fill));
        }
        // Needed for some/path/Derby.pkm, whose folders do not exist yet. For a plain name the
        // parent is the scratch folder itself, and create_directories accepts a folder that is
        // already there.
        fs::create_directories((dir.path() / name).parent_path());
        WriteBytes(dir / name, MatchOf(BlocksInARow(blocks, kGap, kFiller)));
    }
    // A second signature one filler byte behind the first block, its block cut short after
    // C1 06 01 02 03 04 05.
    const std::size_t cutAt = kFirstOffset + kTacticBlockSize + 1;
    // The layout takes the total size, then the place of each signature's 0x00 with its block,
    // then the filler. Here cutAt is 101 + 882 + 1 = 984 and the file ends at 992: the 0x00 at 984
    // and seven bytes of the block, 985 to 991, are all that is left of the second tactic.
    WriteBytes(dir / "cut.pkm",
               MatchOf({cutAt + 8, {{kGap, BlockOf(0x11)}, {cutAt, BlockOf(0xFF, 1)}}, kFiller}));
    // The start of a signature and nothing more. The summary counts this file as unreadable, while
    // cut.pkm, whose first tactic can be read, counts as a match with tactics.
    WriteBytes(dir / "short.pkm", Bytes{0x00, 0xC1});
    // FilesUnder lists files and not folders, so these two stay out of the expected lists until a
    // run writes into them.
    fs::create_directory(dir.path() / "out");
    // The folder's name contains ".tac", which must not be taken for the extension of a file
    // written inside it.
    fs::create_directory(dir.path() / "my.tactics");
}

// Gets the list from a scratch folder filled by MakeMatches itself, so a match added there needs
// no second list here. The names are relative to the folder and can be compared with those of
// another one.
std::vector<std::string> FixtureFiles() {
    const TempDir dir;
    MakeMatches(dir);
    return FilesUnder(dir.path());
}

// The parts of a tactic file that vary, read back from its bytes: the name field as its 8-bit
// codes, and the block. Empty when the layout does not hold together.
struct TacticFileParts {
    // One char for each 16-bit unit of the field, so "Müller-1" is held as M, 0xFC, l and so on,
    // not as the two bytes UTF-8 uses for the ü.
    std::string name;
    TacticBlock block;
    // Lets EXPECT_EQ compare an optional from PartsOf with the expected parts. An empty optional
    // equals no parts, so a file with a broken layout fails the comparison.
    bool operator==(const TacticFileParts&) const = default;
};

// Reads the name length from bytes 10 to 13, the name from byte 14 on with two bytes per
// character, and the block from the last 882 bytes. A file named "two-1" has length 5 and 932 + 10
// = 942 bytes: name in 14 to 23, block in 60 to 941. The fixed bytes around them are not compared
// here.
std::optional<TacticFileParts> PartsOf(const Bytes& file) {
    // 932 is the size with an empty name. This has to come before the length is read, or bytes 10
    // to 13 might not exist.
    if (file.size() < 932) {
        return std::nullopt;
    }
    std::size_t length = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        // Lowest byte first: 05 00 00 00 is 5. The byte is widened before the shift, because as an
        // int a value of 0x80 or more shifted by 24 would turn negative and fill the upper half of
        // a 64-bit size_t with ones.
        length |= std::size_t{file[10 + i]} << (8 * i);
    }
    // The size must match exactly, not just be large enough, so a stray byte at the end is noticed
    // too. It also keeps the loop below inside the file: for length 5 the highest index read is 23
    // of 942.
    if (file.size() != 932 + 2 * length) {
        return std::nullopt;
    }
    TacticFileParts parts{};
    for (std::size_t i = 0; i < length; ++i) {
        // The upper byte of the unit. When it is not 0 the character has no 8-bit code, and
        // dropping that byte would make a wrong name look right.
        if (file[15 + 2 * i] != 0) {
            return std::nullopt;
        }
        parts.name += static_cast<char>(file[14 + 2 * i]);
    }
    // Counted from the end, so the start of the block need not be worked out from the length of
    // the name.
    std::copy(file.end() - kTacticBlockSize, file.end(), parts.block.begin());
    return parts;
}

// ", fingerprint F" for the block filled with fill, as a listing line ends.
std::string FingerprintOfFill(std::uint8_t fill) {
    // Uses the library's own fingerprint functions, so these lines check that the right block is
    // listed, not that the fingerprint is computed correctly. ListsTheSampleMatch has fixed values
    // for that.
    return ", fingerprint " + FingerprintText(FingerprintOf(BlockOf(fill)));
}

// The cases share one folder, which works because listing must not change it; the comparison after
// the loop checks that.
TEST(Pkm2tac, ListsTheTacticsOfEachMatch) {
    const TempDir dir;
    MakeMatches(dir);
    const std::string one = "one.pkm: tactic 1 at offset 101" + FingerprintOfFill(0x11) + "\n";
    const std::string two1 = "two.pkm: tactic 1 at offset 101" + FingerprintOfFill(0x22) + "\n";
    const std::string two2 = "two.pkm: tactic 2 at offset 1084" + FingerprintOfFill(0x33) + "\n";
    // Ties the offsets typed into the expected text to the layout. If the gap or the block size
    // changes, the test stops here with the cause instead of failing in case after case.
    ASSERT_EQ(kFirstOffset, 101U);
    ASSERT_EQ(kSecondOffset, 1084U);
    const struct {
        const char* why;
        std::vector<std::string> args;
        std::string out;
        // The summary line is expected when several matches are given without --quiet, and not for
        // a single match. In a listing it ends after the number of tactics found, with no counts
        // of written files.
        std::string err;
        // 1 as soon as one match could not be read to its end, even if its first tactic was
        // listed. A match without the wanted tactic leaves it at 0.
        int status;
    } cases[] = {
        {"no tactic: a listing line", {"--list", "none.pkm"}, "none.pkm: no tactic found\n", "", 0},
        {"one tactic", {"-l", "one.pkm"}, one, "", 0},
        {"two tactics", {"-l", "two.pkm"}, two1 + two2, "", 0},
        {"a batch, in order",
         {"-l", "two.pkm", "none.pkm", "one.pkm"},
         two1 + two2 + "none.pkm: no tactic found\n" + one,
         "pkm2tac: 3 matches: 2 with tactics, 1 without, 0 unreadable; 3 tactics found.\n",
         0},
        {"--quiet keeps the listing", {"-lq", "one.pkm"}, one, "", 0},
        {"only tactic 2", {"-lt2", "two.pkm"}, two2, "", 0},
        {"a requested tactic that is missing: a listing line",
         {"-l", "--tactic=2", "one.pkm", "two.pkm"},
         "one.pkm: tactic 2 not found\n" + two2,
         "pkm2tac: 2 matches: 1 with tactics, 1 without tactic 2, 0 unreadable; 1 tactic found.\n",
         0},
        {"a requested tactic in a match with none",
         {"--tactic", "1", "--list", "none.pkm"},
         "none.pkm: tactic 1 not found\n",
         "",
         0},
        {"a block cut short: the first is listed, then the error",
         {"-l", "cut.pkm", "one.pkm"},
         "cut.pkm: tactic 1 at offset 101" + FingerprintOfFill(0x11) + "\n" + one,
         "pkm2tac: cut.pkm: Stream read error; the file ends inside a tactic.\n"
         "pkm2tac: 2 matches: 2 with tactics, 0 without, 0 unreadable; 2 tactics found.\n",
         1},
        {"a failed scan is not also a missing tactic",
         {"-l", "-t", "2", "cut.pkm"},
         "",
         "pkm2tac: cut.pkm: Stream read error; the file ends inside a tactic.\n",
         1},
        {"unreadable matches do not stop the batch",
         {"-l", "missing.pkm", "short.pkm", "one.pkm"},
         one,
         "pkm2tac: missing.pkm: Cannot open file missing.pkm; no such file.\n"
         "pkm2tac: short.pkm: Stream read error; the file is too short to be a match.\n"
         "pkm2tac: 3 matches: 1 with tactics, 0 without, 2 unreadable; 1 tactic found.\n",
         1},
        {"options after matches", {"one.pkm", "-l"}, one, "", 0},
        {"-- ends the options",
         {"-l", "--", "-t2"},
         "-t2: tactic 1 at offset 101" + FingerprintOfFill(0xAA) + "\n",
         "",
         0},
    };
    // Taken after MakeMatches and before the first run, so a difference at the end comes from the
    // runs.
    const std::vector<std::string> before = FilesUnder(dir.path());
    for (const auto& c : cases) {
        // The cases run through the same lines, so without this a failure would not tell which one
        // it belongs to.
        SCOPED_TRACE(std::string(c.why) + ":" + Joined(c.args));
        const Result result = RunPkm2tacInProcess(c.args, dir.path());
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.status, c.status);
    }
    EXPECT_EQ(FilesUnder(dir.path()), before);
}

// The fingerprints were computed apart from this code, with xxhsum -H3 over the 882 bytes at
// each offset.
TEST(Pkm2tac, ListsTheSampleMatch) {
    // The run starts in an empty scratch folder, so the sample is named by its path in the source
    // tree. The listing repeats a match's name as it was given, hence the same string in the
    // expected output.
    const std::string sample = VELLOQUIN_SOURCE_DIR "/examples/sample.pkm";
    const TempDir dir;
    const Result result = RunPkm2tacInProcess({"--list", sample}, dir.path());
    // Fixed text on purpose: a change to the fingerprint would alter FingerprintOfFill along with
    // the program and go unnoticed in the other listing tests, but not here.
    EXPECT_EQ(result.out, sample + ": tactic 1 at offset 1541, fingerprint 6adc859f071ceb71\n" +
                              sample + ": tactic 2 at offset 3624, fingerprint 4024d47ef69ecf5c\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
}

// A tactic file the run must leave behind. The fill tells which tactic of which match has to be in
// it.
struct Written {
    // Relative to the scratch folder and in UTF-8, so it can differ from the name below: the file
    // "M\xC3\xBCller-1.tac" holds the name "M\xFCller-1".
    std::string path;
    std::string name;  // as the 8-bit codes of the name field
    std::uint8_t fill;
};

// With 700 bytes it is shorter than the smallest tactic file, 932, so it cannot pass for a tactic,
// and a kept file is easily told from a written one.
const Bytes kOldFile(700, 0x7E);

// For each case the messages and status are compared first, then the contents of the written
// files, then those of the files that were there before, and last the complete list of files.
TEST(Pkm2tac, WritesEachRequestedTacticAndNothingElse) {
    // With "-1" added this makes 127 characters, the most a tactic name can have. The next stem
    // makes 128, so one character is dropped from both the file name and the tactic name, leaving
    // 125 times y.
    const std::string longStem(125, 'x');
    const std::string tooLongStem(126, 'y');  // shortened by one character
    const struct {
        const char* why;
        std::vector<std::string> args;
        // Without --force, a name made from the match moves on to the next free number: with
        // "two-2.tac" and "two-2 (2).tac" present, the tactic goes to "two-2 (3).tac", and the
        // name stored inside changes with it. A name given with --output is refused instead.
        std::vector<std::string> existing;  // files holding kOldFile before the run
        std::string out;
        std::string err;
        // A requested tactic that is missing is normally just reported, with status 0. With
        // --output it is an error on standard error with status 1, since the one file asked for
        // was not made.
        int status;
        // A path listed both here and in existing is a file that --force must replace.
        std::vector<Written> written;
    } cases[] = {
        {"every tactic, named after the match",
         {"two.pkm"},
         {},
         "two.pkm: tactic 1 -> two-1.tac (tactic name \"two-1\")\n"
         "two.pkm: tactic 2 -> two-2.tac (tactic name \"two-2\")\n",
         "",
         0,
         {{"two-1.tac", "two-1", 0x22}, {"two-2.tac", "two-2", 0x33}}},
        {"a match with one tactic after one with two: no stale second tactic",
         {"-q", "two.pkm", "one.pkm"},
         {},
         "",
         "",
         0,
         {{"two-1.tac", "two-1", 0x22},
          {"two-2.tac", "two-2", 0x33},
          {"one-1.tac", "one-1", 0x11}}},
        {"only tactic 2", {"-qt", "2", "two.pkm"}, {}, "", "", 0, {{"two-2.tac", "two-2", 0x33}}},
        {"a requested tactic that is missing: reported, no failure",
         {"--tactic=2", "one.pkm", "two.pkm"},
         {},
         "one.pkm: tactic 2 not found\n"
         "two.pkm: tactic 2 -> two-2.tac (tactic name \"two-2\")\n",
         "pkm2tac: 2 matches: 1 with tactics, 1 without tactic 2, 0 unreadable; 1 tactic found: "
         "1 written, 0 already in the folder, 0 repeated in this run, 0 failed.\n",
         0,
         {{"two-2.tac", "two-2", 0x33}}},
        {"a match without tactics: reported, no failure",
         {"none.pkm", "one.pkm"},
         {},
         "none.pkm: no tactic found\n"
         "one.pkm: tactic 1 -> one-1.tac (tactic name \"one-1\")\n",
         "pkm2tac: 2 matches: 1 with tactics, 1 without, 0 unreadable; 1 tactic found: 1 written, "
         "0 already in the folder, 0 repeated in this run, 0 failed.\n",
         0,
         {{"one-1.tac", "one-1", 0x11}}},
        {"a match without tactics, quiet: nothing", {"-q", "none.pkm"}, {}, "", "", 0, {}},
        {"the tactic before a block cut short is still written",
         {"cut.pkm"},
         {},
         "cut.pkm: tactic 1 -> cut-1.tac (tactic name \"cut-1\")\n",
         "pkm2tac: cut.pkm: Stream read error; the file ends inside a tactic.\n",
         1,
         {{"cut-1.tac", "cut-1", 0x11}}},
        {"the name leaves the match's folder and extension behind",
         {"-q", "some/path/Derby.pkm", "a.b.pkm"},
         {},
         "",
         "",
         0,
         {{"Derby-1.tac", "Derby-1", 0x44},
          {"Derby-2.tac", "Derby-2", 0x55},
          {"a.b-1.tac", "a.b-1", 0x66}}},
        {"--directory",
         {"-d", "out", "some/path/Derby.pkm"},
         {},
         "some/path/Derby.pkm: tactic 1 -> out/Derby-1.tac (tactic name \"Derby-1\")\n"
         "some/path/Derby.pkm: tactic 2 -> out/Derby-2.tac (tactic name \"Derby-2\")\n",
         "",
         0,
         {{"out/Derby-1.tac", "Derby-1", 0x44}, {"out/Derby-2.tac", "Derby-2", 0x55}}},
        {"a folder given with its slash",
         {"--directory=out/", "a.b.pkm"},
         {},
         "a.b.pkm: tactic 1 -> out/a.b-1.tac (tactic name \"a.b-1\")\n",
         "",
         0,
         {{"out/a.b-1.tac", "a.b-1", 0x66}}},
        {"a folder whose name holds .tac still gets the extension and the whole name",
         {"--directory", "my.tactics", "Derby"},
         {},
         "Derby: tactic 1 -> my.tactics/Derby-1.tac (tactic name \"Derby-1\")\n",
         "",
         0,
         {{"my.tactics/Derby-1.tac", "Derby-1", 0x77}}},
        {"a name beyond Windows-1252 and ASCII",
         {"M\xC3\xBCller.pkm"},
         {},
         "M\xC3\xBCller.pkm: tactic 1 -> M\xC3\xBCller-1.tac (tactic name \"M\xC3\xBCller-1\")\n",
         "",
         0,
         {{"M\xC3\xBCller-1.tac", "M\xFCller-1", 0x88}}},
        {"the longest tactic name, and one longer, shortened to fit",
         {"-q", longStem + ".pkm", tooLongStem + ".pkm"},
         {},
         "",
         "",
         0,
         {{longStem + "-1.tac", longStem + "-1", 0x99},
          {tooLongStem.substr(1) + "-1.tac", tooLongStem.substr(1) + "-1", 0x99}}},
        {"--output: the extension added",
         {"-t1", "-o", "Attack", "two.pkm"},
         {},
         "two.pkm: tactic 1 -> Attack.tac (tactic name \"Attack\")\n",
         "",
         0,
         {{"Attack.tac", "Attack", 0x22}}},
        {"--output: an extension in capitals is kept",
         {"-t2", "-oPress.TAC", "two.pkm"},
         {},
         "two.pkm: tactic 2 -> Press.TAC (tactic name \"Press\")\n",
         "",
         0,
         {{"Press.TAC", "Press", 0x33}}},
        {"--output: another extension gets .tac too",
         {"--output=a.txt", "--tactic=1", "one.pkm"},
         {},
         "one.pkm: tactic 1 -> a.txt.tac (tactic name \"a.txt\")\n",
         "",
         0,
         {{"a.txt.tac", "a.txt", 0x11}}},
        {"--output: a folder that holds .tac means no extension",
         {"-qt1", "--output", "my.tactics/x", "one.pkm"},
         {},
         "",
         "",
         0,
         {{"my.tactics/x", "x", 0x11}}},
        {"--output: .tac inside the name",
         {"-qt1", "-o", "a.tac.old", "one.pkm"},
         {},
         "",
         "",
         0,
         {{"a.tac.old", "a.tac", 0x11}}},
        {"--output: a requested tactic that is missing",
         {"-t2", "-o", "Attack", "one.pkm"},
         {},
         "",
         "pkm2tac: one.pkm: tactic 2 not found.\n",
         1,
         {}},
        {"an existing file is kept, the tactic takes the next free name",
         {"one.pkm", "two.pkm"},
         {"one-1.tac", "two-2.tac", "two-2 (2).tac"},
         "one.pkm: tactic 1 -> one-1 (2).tac (tactic name \"one-1 (2)\")\n"
         "two.pkm: tactic 1 -> two-1.tac (tactic name \"two-1\")\n"
         "two.pkm: tactic 2 -> two-2 (3).tac (tactic name \"two-2 (3)\")\n",
         "pkm2tac: 2 matches: 2 with tactics, 0 without, 0 unreadable; 3 tactics found: 3 written, "
         "0 already in the folder, 0 repeated in this run, 0 failed.\n",
         0,
         {{"one-1 (2).tac", "one-1 (2)", 0x11},
          {"two-1.tac", "two-1", 0x22},
          {"two-2 (3).tac", "two-2 (3)", 0x33}}},
        {"an existing file in another folder is kept",
         {"-d", "out", "one.pkm"},
         {"out/one-1.tac"},
         "one.pkm: tactic 1 -> out/one-1 (2).tac (tactic name \"one-1 (2)\")\n",
         "",
         0,
         {{"out/one-1 (2).tac", "one-1 (2)", 0x11}}},
        {"an existing --output file is refused",
         {"-t1", "-o", "Attack", "one.pkm"},
         {"Attack.tac"},
         "",
         "pkm2tac: one.pkm: Attack.tac already exists (use --force to replace it)\n",
         1,
         {}},
        {"--force replaces",
         {"-f", "one.pkm", "two.pkm"},
         {"one-1.tac", "two-2.tac"},
         "one.pkm: tactic 1 -> one-1.tac (tactic name \"one-1\")\n"
         "two.pkm: tactic 1 -> two-1.tac (tactic name \"two-1\")\n"
         "two.pkm: tactic 2 -> two-2.tac (tactic name \"two-2\")\n",
         "pkm2tac: 2 matches: 2 with tactics, 0 without, 0 unreadable; 3 tactics found: 3 written, "
         "0 already in the folder, 0 repeated in this run, 0 failed.\n",
         0,
         {{"one-1.tac", "one-1", 0x11},
          {"two-1.tac", "two-1", 0x22},
          {"two-2.tac", "two-2", 0x33}}},
        {"--force bundled, with --output",
         {"-fqt2", "-o", "Attack", "two.pkm"},
         {"Attack.tac"},
         "",
         "",
         0,
         {{"Attack.tac", "Attack", 0x33}}},
    };
    // The same for all cases, so it is built once, before the loop.
    const std::vector<std::string> fixtures = FixtureFiles();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.why) + ":" + Joined(c.args));
        // A new folder for each case, because files left by one run would change the names the
        // next run chooses.
        const TempDir dir;
        MakeMatches(dir);
        // Has to follow MakeMatches: out/one-1.tac needs the folder made there.
        for (const std::string& name : c.existing) {
            WriteBytes(dir / name, kOldFile);
        }
        const Result result = RunPkm2tacInProcess(c.args, dir.path());
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.status, c.status);

        // Starts from the matches themselves, so a run that deletes or renames one of them fails
        // as well.
        std::vector<std::string> expectedFiles = fixtures;
        expectedFiles.insert(expectedFiles.end(), c.existing.begin(), c.existing.end());
        for (const Written& file : c.written) {
            expectedFiles.push_back(file.path);
            const TacticFileParts expected{file.name, BlockOf(file.fill)};
            // Shows that the file has the right layout, the right name inside and the block of the
            // right tactic; the list of files at the end cannot show any of this.
            EXPECT_EQ(PartsOf(ReadBytes(dir / file.path)), expected) << file.path;
        }
        for (const std::string& path : c.existing) {
            // Files the case expects to be replaced were checked with the written ones above. The
            // others must still hold their old bytes.
            const bool replaced =
                std::any_of(c.written.begin(), c.written.end(),
                            [&](const Written& file) { return file.path == path; });
            if (!replaced) {
                EXPECT_EQ(ReadBytes(dir / path), kOldFile) << path;
            }
        }
        // The lists are compared element by element, so the order matters. Sorting also brings
        // equal names together, and std::unique removes only neighbours: a file replaced by
        // --force was added twice, once from existing and once from written.
        std::sort(expectedFiles.begin(), expectedFiles.end());
        expectedFiles.erase(std::unique(expectedFiles.begin(), expectedFiles.end()),
                            expectedFiles.end());
        // An exact comparison, so a leftover temporary file or an extra tactic fails the case too.
        EXPECT_EQ(FilesUnder(dir.path()), expectedFiles);
    }
}

// One rule for every usage message: a sentence ending in a full stop, options in quotes, the
// names of values (MATCH, FILE) as the help writes them.
TEST(Pkm2tac, RefusesUnusableCommandLinesWithAHint) {
    const TempDir dir;
    MakeMatches(dir);
    const struct {
        std::vector<std::string> args;
        // The text between "pkm2tac: " and the hint. A problem with one option names it as typed,
        // '-t' or '--tactic', and in a bundle such as -lx just the letter at fault. A forbidden
        // combination is described with the long names even when short ones were typed.
        std::string problem;
    } cases[] = {
        {{}, "missing MATCH."},
        {{"-lq"}, "missing MATCH."},
        {{"-x", "one.pkm"}, "unknown option '-x'."},
        {{"-lx", "one.pkm"}, "unknown option '-x'."},
        {{"-l\xC3\xA9", "one.pkm"}, "unknown option '-\xC3\xA9'."},
        {{"--lists", "one.pkm"}, "unknown option '--lists'."},
        {{"--lis", "one.pkm"}, "unknown option '--lis'."},
        {{"--list=yes", "one.pkm"}, "option '--list' takes no argument."},
        {{"one.pkm", "-t"}, "option '-t' requires an argument."},
        {{"one.pkm", "-lt"}, "option '-t' requires an argument."},
        {{"one.pkm", "--tactic"}, "option '--tactic' requires an argument."},
        {{"one.pkm", "-d"}, "option '-d' requires an argument."},
        {{"-t3", "one.pkm"}, "invalid tactic number '3' (use 1 or 2)."},
        {{"-t", "0", "one.pkm"}, "invalid tactic number '0' (use 1 or 2)."},
        {{"--tactic=01", "one.pkm"}, "invalid tactic number '01' (use 1 or 2)."},
        {{"--tactic=", "one.pkm"}, "invalid tactic number '' (use 1 or 2)."},
        {{"--tactic", "two", "one.pkm"}, "invalid tactic number 'two' (use 1 or 2)."},
        {{"-t1", "-o", "", "one.pkm"}, "option '-o' requires a non-empty NAME."},
        {{"--directory=", "one.pkm"}, "option '--directory' requires a non-empty DIR."},
        {{"one.pkm", ""}, "an empty MATCH names no file."},
        {{"--", ""}, "an empty MATCH names no file."},
        {{"-t1", "-o", "out/", "one.pkm"},
         "option '-o' needs a file NAME, not a folder (use '--directory')."},
        {{"-t1", "--output=/", "one.pkm"},
         "option '--output' needs a file NAME, not a folder (use '--directory')."},
        {{"-t1", "-o", ".", "one.pkm"},
         "option '-o' needs a file NAME, not a folder (use '--directory')."},
        {{"-t1", "-o", "..", "one.pkm"},
         "option '-o' needs a file NAME, not a folder (use '--directory')."},
        {{"-t1", "-o", "sub/.", "one.pkm"},
         "option '-o' needs a file NAME, not a folder (use '--directory')."},
        {{"-t1", "-o", "sub/..", "one.pkm"},
         "option '-o' needs a file NAME, not a folder (use '--directory')."},
        {{"-o", "Attack", "one.pkm"}, "'--output' needs '--tactic'."},
        {{"-t1", "-o", "Attack", "one.pkm", "two.pkm"}, "'--output' needs exactly one MATCH."},
        {{"-lt1", "-o", "Attack", "one.pkm"}, "'--output' cannot be used with '--list'."},
        {{"-t1", "-d", "out", "-o", "Attack", "one.pkm"},
         "'--output' cannot be used with '--directory'."},
        {{"-x", "--help"}, "unknown option '-x'."},  // an error before --help counts
        {{"--report", "", "one.pkm"}, "option '--report' requires a non-empty FILE."},
        {{"-lu", "one.pkm", "--null"}, "'--null' needs '--files-from'."},
        {{"--duplicates", "mine", "--report", "r.csv"},
         "'--duplicates' takes no MATCH and no other option but '--quiet'."},
    };
    // One folder serves all the cases, since a refused command line must leave no file behind.
    const std::vector<std::string> before = FilesUnder(dir.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(Joined(c.args));
        const Result result = RunPkm2tacInProcess(c.args, dir.path());
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err,
                  "pkm2tac: " + c.problem + "\nTry 'pkm2tac --help' for more information.\n");
        // 2 stands for an unusable command line, apart from the 1 of a run that started and
        // failed.
        EXPECT_EQ(result.status, 2);
    }
    EXPECT_EQ(FilesUnder(dir.path()), before);
}

// The options are taken from left to right: here -h comes before the unknown -x and wins, while
// "-x --help" in the test above is an error.
TEST(Pkm2tac, ShowsHelpAndVersionWhereTheyStand) {
    const TempDir dir;
    MakeMatches(dir);
    const std::string version = "pkm2tac (Velloquin) " VELLOQUIN_VERSION "\n";
    const struct {
        std::vector<std::string> args;
        // False means the version line is expected instead.
        bool help;
    } cases[] = {
        {{"--help"}, true},
        {{"one.pkm", "-h", "-x"}, true},  // what follows --help is ignored
        {{"-lV"}, false},
        {{"--version", "one.pkm"}, false},
    };
    const std::vector<std::string> before = FilesUnder(dir.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(Joined(c.args));
        const Result result = RunPkm2tacInProcess(c.args, dir.path());
        if (c.help) {
            // Just the usage line and the start of one option's entry are compared, so the rest of
            // the help can be reworded without touching this test.
            EXPECT_TRUE(result.out.starts_with("Usage: pkm2tac [OPTION]... MATCH...\n"));
            // The line break and two spaces in the search text make sure that this is the option's
            // own entry in the list, not a mention within a sentence.
            EXPECT_NE(result.out.find("\n  -q, --quiet "), std::string::npos);
        } else {
            EXPECT_EQ(result.out, version);
        }
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.status, 0);
    }
    // Some of the cases also name a match, which must not be extracted once help or the version is
    // shown.
    EXPECT_EQ(FilesUnder(dir.path()), before);
}

// A listing that is lost must not end in status 0, or a script would take the cut-off output for
// the whole.
TEST(Pkm2tac, ReportsAListingThatCannotBeWritten) {
    const TempDir dir;
    MakeMatches(dir);
    // Linux answers writes to /dev/full with "no space left on device". Buffered output can accept
    // the two short lines and fail only when it is flushed, so the program has to check the stream
    // after the last line as well.
    const Result result = RunPkm2tacProgram({"--list", "two.pkm"}, dir.path(), "/dev/full");
    EXPECT_EQ(result.err, "pkm2tac: cannot write to standard output.\n");
    EXPECT_EQ(result.status, 1);
}

}  // namespace

}  // namespace velloquin
