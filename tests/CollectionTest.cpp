// A collection as players keep one: season folders with the same match names every season, a
// destination that already holds tactics and files that only look like tactic files, lists of
// matches; and which names a run reads, in which order. Run in process, on Linux and under Wine
// alike.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cwchar>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "Fingerprint.h"
#include "FolderNames.h"
#include "KnownTactics.h"
#include "MatchBuilder.h"
#include "MatchList.h"
#include "Pkm2tacRuns.h"
#include "SaveFixtures.h"
#include "ScopedCurrentFolder.h"
#include "TacticNames.h"
#include "TempDir.h"
#include "velloquin/TacticFile.h"

namespace velloquin {

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

#ifdef _WIN32
constexpr char kSep = '\\';
#else
constexpr char kSep = '/';
#endif

// Slashes as the system writes them in the names a run shows.
std::string Native(std::string path) {
    std::replace(path.begin(), path.end(), '/', kSep);
    return path;
}

const std::string kLongStem(141, 'L');

// A match name with a newline, which the tactic's name turns into a space; Windows holds no
// control character in a file name, so there it has the space already.
#ifdef _WIN32
const std::string kNewlineStem = "new line";
#else
const std::string kNewlineStem = "new\nline";
#endif

// The matches of two seasons, by the fills of their tactics: Derby every season, a tactic met
// again in the next match, a name too long for a tactic name, one with a newline, one match
// without tactics, and a file that is no match.
const std::map<std::string, std::vector<std::uint8_t>> kSeasons = {
    {"saves/2005-06/FA Cup/Derby.pkm", {0xA1, 0xB2}},
    {"saves/2005-06/League/Derby.PKM", {0xA1, 0xC3}},
    {"saves/2006-07/FA Cup/Derby.pkm", {0xD4, 0xB2}},
    {"saves/2006-07/League/" + kLongStem + ".pkm", {0xE5}},
    {"saves/2006-07/League/" + kNewlineStem + ".pkm", {0xF6}},
    {"saves/2006-07/League/Friendly.pkm", {}},
};
constexpr std::uint8_t kOnlyInTheFolder = 0x77;

void MakeCollection(const TempDir& dir) {
    for (const auto& [name, fills] : kSeasons) {
        std::vector<TacticBlock> blocks;
        for (const std::uint8_t fill : fills) {
            blocks.push_back(BlockOf(fill));
        }
        fs::create_directories(PathFromUtf8(dir / name).parent_path());
        WriteBytes(dir / name, MatchOf(BlocksInARow(blocks)));
    }
    WriteBytes(dir / "saves/notes.txt", Bytes(1000, 'n'));
    fs::create_directories(dir.path() / "tactics");
    // A tactic of no match under a name the run chooses: never replaced.
    WriteBytes(dir / "tactics/Derby-2.tac", ImageFor("Derby-2", BlockOf(kOnlyInTheFolder)));
    Bytes cut = ImageFor("cut", BlockOf(0x11));
    cut.resize(900);
    WriteBytes(dir / "tactics/cut.tac", cut);
    WriteBytes(dir / "tactics/notes.tac", Bytes(20, 'n'));
}

// How often each tactic is in a tactic file of folder, by its block's fill.
std::map<std::uint8_t, int> TacticsIn(const std::string& folder) {
    std::map<std::uint8_t, int> count;
    ReadTacticFolder(
        Path(folder),
        {[&](const std::string&, const TacticBlock& block) { ++count[block[2]]; }, {}, {}});
    return count;
}

// The numbers of a summary line, in order.
std::vector<int> NumbersOf(const std::string& summary) {
    std::vector<int> numbers;
    const std::regex number("\\b[0-9]+\\b");
    for (auto it = std::sregex_iterator(summary.begin(), summary.end(), number);
         it != std::sregex_iterator(); ++it) {
        numbers.push_back(std::stoi(it->str()));
    }
    return numbers;
}

std::string LastLine(const std::string& text) {
    const std::size_t start = text.rfind('\n', text.size() - 2);
    return text.substr(start == std::string::npos ? 0 : start + 1);
}

// Every match of the collection, as a list gives them. A line-separated list ends its lines in
// CR LF, as a Windows list does, and names the folder of the match whose name holds a newline.
std::string ListOfMatches(bool nulSeparated) {
    const std::string folderWithANewline = "saves/2006-07/League";
    std::string list;
    for (const auto& [name, fills] : kSeasons) {
        if (nulSeparated) {
            list += name + std::string(1, '\0');
        } else if (!name.starts_with(folderWithANewline)) {
            list += name + "\r\n";
        }
    }
    return nulSeparated ? list : list + folderWithANewline + "\r\n";
}

TEST(Collection, HoldsEachDistinctTacticOnceAndASecondRunWritesNothing) {
    const struct {
        const char* how;
        std::vector<std::string> args;
        bool listFile;
        bool nulSeparated;
    } runs[] = {
        {"the folder", {"-u", "-d", "tactics", "saves"}, false, false},
        {"a list in a file", {"-u", "-d", "tactics", "-T", "list.txt"}, true, false},
        {"a list on standard input, NUL-separated",
         {"-u0", "-d", "tactics", "-T", "-"},
         false,
         true},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.how);
        const TempDir dir;
        MakeCollection(dir);
        const std::string list = ListOfMatches(run.nulSeparated);
        if (run.listFile) {
            WriteBytes(dir / "list.txt", Bytes(list.begin(), list.end()));
        }
        const std::string input = run.listFile ? "" : list;
        const ProgramResult first = RunPkm2tacInProcess(run.args, dir.path(), {}, input);
        EXPECT_EQ(first.status, 0) << first.err;
        // Seven distinct tactics: six from the matches, one that was there before.
        EXPECT_EQ(TacticsIn(dir / "tactics"), (std::map<std::uint8_t, int>{{0xA1, 1},
                                                                           {0xB2, 1},
                                                                           {0xC3, 1},
                                                                           {0xD4, 1},
                                                                           {0xE5, 1},
                                                                           {0xF6, 1},
                                                                           {kOnlyInTheFolder, 1}}));
        EXPECT_EQ(ContentOf(dir / "tactics/Derby-2.tac"),
                  ImageFor("Derby-2", BlockOf(kOnlyInTheFolder)));
        // The second season's Derby and the first season's tactic 2 take the next free names;
        // the long name is shortened, the newline a space.
        EXPECT_EQ(ContentOf(dir / "tactics/Derby-1 (2).tac"),
                  ImageFor("Derby-1 (2)", BlockOf(0xD4)));
        EXPECT_EQ(ContentOf(dir / "tactics/Derby-2 (2).tac"),
                  ImageFor("Derby-2 (2)", BlockOf(0xB2)));
        EXPECT_EQ(ContentOf(dir / ("tactics/" + kLongStem.substr(0, 125) + "-1.tac")),
                  ImageFor(kLongStem.substr(0, 125) + "-1", BlockOf(0xE5)));
        EXPECT_EQ(ContentOf(dir / "tactics/new line-1.tac"), ImageFor("new line-1", BlockOf(0xF6)));
        EXPECT_EQ(LastLine(first.err),
                  "pkm2tac: 6 matches: 5 with tactics, 1 without, 0 unreadable; 8 tactics found: 6 "
                  "written, 0 already in the folder, 2 repeated in this run, 0 failed.\n");
        EXPECT_NE(first.err.find(Native("tactics/cut.tac") + ": not a tactic file"),
                  std::string::npos);

        const std::vector<std::string> afterFirst = FilesUnder(dir.path());
        const ProgramResult second = RunPkm2tacInProcess(run.args, dir.path(), {}, input);
        EXPECT_EQ(second.status, 0) << second.err;
        EXPECT_EQ(second.out.find(" -> "), std::string::npos) << second.out;
        EXPECT_EQ(LastLine(second.err),
                  "pkm2tac: 6 matches: 5 with tactics, 1 without, 0 unreadable; 8 tactics found: 0 "
                  "written, 8 already in the folder, 0 repeated in this run, 0 failed.\n");
        EXPECT_EQ(FilesUnder(dir.path()), afterFirst);
        for (const ProgramResult* result : {&first, &second}) {
            const std::vector<int> n = NumbersOf(LastLine(result->err));
            ASSERT_EQ(n.size(), 9U);
            EXPECT_EQ(n[0], n[1] + n[2] + n[3]) << "matches add up";
            EXPECT_EQ(n[4], n[5] + n[6] + n[7] + n[8]) << "tactics add up";
        }
    }
}

// A match may be named on Linux as its tactic file may not be on Windows, where the game is: the
// chosen name is made safe the same way on both systems, and fits what a Windows folder's path
// leaves of the 259 characters the game opens.
TEST(Collection, ChosenNamesHoldNothingWindowsRefuses) {
    constexpr std::size_t kAny = 255;
    const struct {
        const char* stem;
        int slot;
        int copy;
        std::size_t room;
        const char* chosen;
    } cases[] = {
        {"Derby", 1, 1, kAny, "Derby-1.tac"},
        {"Derby: Final?", 2, 1, kAny, "Derby_ Final_-2.tac"},
        {"a<b>|\"*\\", 1, 3, kAny, "a_b_____-1 (3).tac"},
        {"new\nline\t", 1, 1, kAny, "new line -1.tac"},
        {"lpt1.final", 1, 1, kAny, "lpt1_.final-1.tac"},
        {"CON.x.y", 2, 1, kAny, "CON_.x.y-2.tac"},
        {"com1 .x", 1, 1, kAny, "com1 _.x-1.tac"},
        {"ConOut$.log", 1, 2, kAny, "ConOut$_.log-1 (2).tac"},
        {"lpt\xC2\xB9.b", 1, 1, kAny, "lpt\xC2\xB9_.b-1.tac"},  // LPT¹
        {"nul", 1, 1, kAny, "nul-1.tac"},  // the suffix makes it a file's name already
        {"Derby. .", 1, 1, kAny, "Derby. .-1.tac"},
        {"Derbyshire", 1, 2, 15, "Derby-1 (2).tac"},
        {"a\xF0\x9F\x98\x80"
         "b",
         1, 1, 8, "a-1.tac"},  // 😀 takes two UTF-16 units
        {"a\xF0\x9F\x98\x80"
         "b",
         1, 1, 9, "a\xF0\x9F\x98\x80-1.tac"},
        {"Derby", 1, 1, 5, "-1.tac"},  // no room at all: the save says why
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChosenTacticFileName(c.stem, c.slot, c.copy, c.room), c.chosen) << c.stem;
        EXPECT_EQ(WhyWindowsRefusesTheFileName(c.chosen), std::nullopt) << c.chosen;
    }
}

// A thousand and more matches of one name each get a free name.
TEST(Collection, ChosenNamesGoOnBeyondAThousandCopies) {
    const TempDir dir;
    WriteBytes(dir / "Derby.pkm", MatchOf(BlocksInARow({BlockOf(0x11)})));
    fs::create_directory(dir.path() / "out");
    WriteBytes(dir / "out/Derby-1.tac", Bytes(10, 'x'));
    for (int copy = 2; copy <= 1100; ++copy) {
        WriteBytes(dir / ("out/Derby-1 (" + std::to_string(copy) + ").tac"), Bytes(10, 'x'));
    }
    const ProgramResult result = RunPkm2tacInProcess({"-d", "out", "Derby.pkm"}, dir.path());
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(ReadBytes(dir / "out/Derby-1 (1101).tac"), ImageFor("Derby-1 (1101)", BlockOf(0x11)));
}

TEST(Collection, WithoutUniqueTheChosenNamesStillNeverFail) {
    const TempDir dir;
    MakeCollection(dir);
    const ProgramResult first = RunPkm2tacInProcess({"-q", "-d", "tactics", "saves"}, dir.path());
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.err, "");
    const ProgramResult second = RunPkm2tacInProcess({"-d", "tactics", "saves"}, dir.path());
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.out.find(" -> "), std::string::npos) << second.out;
    EXPECT_EQ(LastLine(second.err),
              "pkm2tac: 6 matches: 5 with tactics, 1 without, 0 unreadable; 8 tactics found: 0 "
              "written, 8 already in the folder, 0 repeated in this run, 0 failed.\n");
}

TEST(Collection, ADestinationThatCannotTakeTheFilesEndsTheRunBeforeAnyMatchIsRead) {
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"-d", "typo", "saves"}, "pkm2tac: destination typo: no such folder.\n"},
        {{"-l", "-u", "-d", "typo", "saves"}, "pkm2tac: destination typo: no such folder.\n"},
        {{"-u", "-d", "saves/notes.txt", "saves"},
         "pkm2tac: destination " + Native("saves/notes.txt") + ": not a folder.\n"},
        {{"--duplicates", "typo"}, "pkm2tac: typo: no such folder.\n"},
        {{"-u", "-d", "tactics", "-T", "missing.txt"},
         "pkm2tac: missing.txt: Cannot open file missing.txt; no such file.\n"},
    };
    for (const auto& c : cases) {
        std::string args;
        for (const std::string& arg : c.args) {
            args += " " + arg;
        }
        SCOPED_TRACE(args);
        const TempDir dir;
        MakeCollection(dir);
        const std::vector<std::string> before = FilesUnder(dir.path());
        const ProgramResult result = RunPkm2tacInProcess(c.args, dir.path());
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(FilesUnder(dir.path()), before);
    }
}

// A run that finds nothing to do where the player asked says so, and names what it is about.
TEST(Collection, DeadEndsSayWhatIsWrong) {
    const struct {
        const char* why;
        std::vector<std::string> args;
        std::string err;
        int status;
    } cases[] = {
        {"a folder without matches",
         {"-l", "empty"},
         "pkm2tac: empty: no match (.pkm) in the folder.\n",
         1},
        {"a folder of tactics named by mistake",
         {"-qu", "-d", "tactics", "tactics"},
         "pkm2tac: tactics: no match (.pkm) in the folder.\n",
         1},
        {"the other names are still read",
         {"-lq", "empty", Native("saves/2005-06/FA Cup")},
         "pkm2tac: empty: no match (.pkm) in the folder.\n",
         1},
        {"a folder whose matches were reached through its subfolder first",
         {"-lq", Native("saves/2006-07/FA Cup"), "saves"},
         "",
         0},
        {"the same folder twice", {"-lq", "saves", Native("./saves/")}, "", 0},
        {"a folder with the separator a shell's completion types after it",
         {"-lq", Native("saves/2005-06/")},
         "",
         0},
        {"the destination named as such",
         {"-d", Native("tactics/typo/"), "saves"},
         "pkm2tac: destination " + Native("tactics/typo/") + ": no such folder.\n",
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const TempDir dir;
        MakeCollection(dir);
        fs::create_directories(dir.path() / "empty/sub");
        WriteBytes(dir / "empty/sub/notes.txt", Bytes(10, 'n'));
        const ProgramResult result = RunPkm2tacInProcess(c.args, dir.path());
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.status, c.status);
    }
}

// The lines of a report (after its byte order mark and its first line), each split at the commas
// that are not inside quotes; quoted fields as they stand.
std::vector<std::vector<std::string>> ReportLines(const std::string& report) {
    EXPECT_TRUE(
        report.starts_with("\xEF\xBB\xBF"
                           "match,tactic,offset,fingerprint,outcome,file,cause\r\n"))
        << report;
    std::vector<std::vector<std::string>> lines;
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t at = report.find('\n') + 1; at < report.size(); ++at) {
        const char c = report[at];
        quoted = c == '"' ? !quoted : quoted;
        if (!quoted && c == ',') {
            fields.emplace_back();
        } else if (!quoted && c == '\r' && report[at + 1] == '\n') {
            lines.push_back(std::move(fields));
            fields.assign(1, "");
            ++at;
        } else {
            fields.back() += c;
        }
    }
    EXPECT_EQ(fields, std::vector<std::string>(1)) << "the last line ends in CR LF";
    return lines;
}

// A dry run with --unique chooses the names as the writing run does, shows them and records
// them: the writing run then writes exactly those files.
TEST(Collection, ADryRunShowsAndRecordsTheNamesTheWritingRunGives) {
    const TempDir dir;
    MakeCollection(dir);
    const std::string comma = Native("saves/2006-07/League/Cup, Final.pkm");
    WriteBytes(dir / comma, MatchOf(BlocksInARow({BlockOf(0x5A)})));
    const std::vector<std::string> before = FilesUnder(dir.path() / "tactics");
    const ProgramResult dry = RunPkm2tacInProcess(
        {"-l", "-u", "-d", "tactics", "--report", "dry.csv", "saves"}, dir.path());
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(FilesUnder(dir.path() / "tactics"), before);
    const ProgramResult real =
        RunPkm2tacInProcess({"-u", "-d", "tactics", "--report", "real.csv", "saves"}, dir.path());
    EXPECT_EQ(real.status, 0) << real.err;

    const std::vector<std::vector<std::string>> planned = ReportLines(ReadText(dir / "dry.csv"));
    const std::vector<std::vector<std::string>> done = ReportLines(ReadText(dir / "real.csv"));
    ASSERT_EQ(planned.size(), 9U);
    ASSERT_EQ(done.size(), planned.size());
    for (std::size_t i = 0; i < planned.size(); ++i) {
        SCOPED_TRACE(done[i][0] + " tactic " + done[i][1]);
        ASSERT_EQ(planned[i].size(), 7U);
        ASSERT_EQ(done[i].size(), 7U);
        std::vector<std::string> expected = planned[i];
        if (expected[4] == "would be written") {
            expected[4] = "written";
            if (!expected[5].starts_with('"')) {
                EXPECT_NE(dry.out.find(", would be written as " + expected[5] + "\n"),
                          std::string::npos);
            }
        }
        EXPECT_EQ(done[i], expected);
    }
    // Fields holding a comma or a line break are quoted; the lines in the one order of names.
    EXPECT_EQ(done[6][0], "\"" + comma + "\"");
    EXPECT_EQ(done[6][5], "\"" + Native("tactics/Cup, Final-1.tac") + "\"");
#ifndef _WIN32
    EXPECT_EQ(done[8][0], "\"saves/2006-07/League/new\nline.pkm\"");
#endif
    EXPECT_EQ(done[0],
              (std::vector<std::string>{Native("saves/2005-06/FA Cup/Derby.pkm"), "1", "101",
                                        FingerprintText(FingerprintOf(BlockOf(0xA1))), "written",
                                        Native("tactics/Derby-1.tac"), ""}));
}

// The report is the run's own file: an existing one is kept unless --force is given, and a report
// that cannot be written is found before any match is read.
TEST(Collection, AReportReplacesNoFileWithoutForce) {
    const Bytes old = {'o', 'l', 'd'};
    const struct {
        const char* why;
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {"an existing report",
         {"--report", "old.csv"},
         "pkm2tac: old.csv: already exists (use --force to replace it)\n"},
        {"a folder", {"--report", "saves"}, "pkm2tac: saves: it is a folder.\n"},
        {"in a folder that is not there",
         {"--report", Native("nowhere/r.csv")},
         "pkm2tac: " + Native("nowhere/r.csv") +
             ": cannot write the report there; no such folder.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const TempDir dir;
        MakeCollection(dir);
        WriteBytes(dir / "old.csv", old);
        const std::vector<std::string> before = FilesUnder(dir.path());
        std::vector<std::string> args = {"-u", "-d", "tactics", "saves"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProgramResult result = RunPkm2tacInProcess(args, dir.path());
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(FilesUnder(dir.path()), before);
        EXPECT_EQ(ContentOf(dir / "old.csv"), old);
    }
    const TempDir dir;
    MakeCollection(dir);
    WriteBytes(dir / "old.csv", old);
    const ProgramResult forced =
        RunPkm2tacInProcess({"-qfu", "-d", "tactics", "--report", "old.csv", "saves"}, dir.path());
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(ReportLines(ReadText(dir / "old.csv")).size(), 8U);
}

TEST(Collection, FailuresSayTheirCause) {
    const TempDir dir;
    WriteBytes(dir / "empty.pkm", {});
    const std::size_t cutAt = 100 + 1 + kTacticBlockSize + 100;
    WriteBytes(dir / "cut.pkm", MatchOf({cutAt + 8, {{100, BlockOf(0x11)}, {cutAt, BlockOf(2)}}}));
    fs::create_directory(dir.path() / "season");
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"missing.pkm"}, "pkm2tac: missing.pkm: Cannot open file missing.pkm; no such file.\n"},
        {{"empty.pkm"}, "pkm2tac: empty.pkm: Stream read error; the file is empty.\n"},
        {{"-l", "cut.pkm"},
         "pkm2tac: cut.pkm: Stream read error; the file ends inside a tactic.\n"},
        // A name the player chose is for one match: a folder is not searched there.
        {{"-t1", "-o", "x", "season"},
         "pkm2tac: season: Cannot open file season; it is a folder.\n"},
        {{"-T", "season"}, "pkm2tac: season: Cannot open file season; it is a folder.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        const ProgramResult result = RunPkm2tacInProcess(c.args, dir.path());
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.status, 1);
    }
}

TEST(Collection, DuplicatesListsTheFilesThatHoldOneTacticAndChangesNothing) {
    const TempDir dir;
    const std::map<std::string, std::uint8_t> files = {
        {"a.tac", 0x11}, {"b.tac", 0x22}, {"c.TAC", 0x11}, {"d.tac", 0x11},
        {"e.tac", 0x22}, {"f.tac", 0x33}, {"g.txt", 0x33},
    };
    fs::create_directory(dir.path() / "mine");
    for (const auto& [name, fill] : files) {
        WriteBytes(dir / ("mine/" + name), ImageFor("x", BlockOf(fill)));
    }
    WriteBytes(dir / "mine/notes.tac", Bytes(30, 'n'));
    const std::vector<std::string> before = FilesUnder(dir.path());
    const ProgramResult result = RunPkm2tacInProcess({"--duplicates", "mine"}, dir.path());
    const std::string mine = "mine" + std::string(1, kSep);
    EXPECT_EQ(result.out, "fingerprint " + FingerprintText(FingerprintOf(BlockOf(0x11))) + ":\n" +
                              mine + "a.tac\n" + mine + "c.TAC\n" + mine + "d.tac\n\n" +
                              "fingerprint " + FingerprintText(FingerprintOf(BlockOf(0x22))) +
                              ":\n" + mine + "b.tac\n" + mine + "e.tac\n");
    EXPECT_EQ(result.err, "pkm2tac: " + mine +
                              "notes.tac: not a tactic file, passed over.\n"
                              "pkm2tac: 6 tactic files read; 2 tactics are in more than one "
                              "(5 files).\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(FilesUnder(dir.path()), before);

    const ProgramResult withMatch =
        RunPkm2tacInProcess({"--duplicates", "mine", "a.pkm"}, dir.path());
    EXPECT_EQ(withMatch.status, 2);
}

// One order, whatever the case of the names: ASCII letters without case, then bytes.
TEST(MatchList, AFolderStandsForItsMatchesInOneCaseBlindOrder) {
    const TempDir dir;
    for (const char* folder : {"saves/2005/Cup", "saves/2006"}) {
        fs::create_directories(dir.path() / folder);
    }
    for (const std::string name :
         {"saves/b.pkm", "saves/A.PKM", "saves/2006/z.pkm", "saves/2005/Cup/y.pkm",
          "saves/2005/x.Pkm", "saves/notes.txt", "saves/2005/pkm", "saves/Week 2.pkm",
          "saves/a b.pkm", "saves/_x.pkm", "saves/week 1.pkm"}) {
        WriteBytes(dir / name, {});
    }
    const ScopedCurrentFolder inDir(dir.path());
    std::vector<MatchListProblem> problems;
    const std::vector<std::string> matches =
        FindMatches({}, {"saves", "named.txt"},
                    [&](const MatchListProblem& problem) { problems.push_back(problem); });
    EXPECT_EQ(matches, (std::vector<std::string>{
                           Native("saves/2005/Cup/y.pkm"), Native("saves/2005/x.Pkm"),
                           Native("saves/2006/z.pkm"), Native("saves/_x.pkm"),
                           Native("saves/a b.pkm"), Native("saves/A.PKM"), Native("saves/b.pkm"),
                           Native("saves/week 1.pkm"), Native("saves/Week 2.pkm"), "named.txt"}));
    EXPECT_TRUE(problems.empty());
    EXPECT_TRUE(CaseBlindLess("A.PKM", "a.pkm"));  // equal without case: by bytes
    EXPECT_FALSE(CaseBlindLess("a.pkm", "A.PKM"));
}

// A match reached again, in any spelling, by a folder given too or through a list, is read once,
// where it was first met.
TEST(MatchList, EachMatchOnceInTheOrderOfFirstMention) {
    const TempDir dir;
    fs::create_directories(dir.path() / "saves/2006-07");
    for (const char* name : {"saves/2006-07/a.pkm", "saves/2006-07/b.pkm", "saves/c.pkm"}) {
        WriteBytes(dir / name, {});
    }
    const ScopedCurrentFolder inDir(dir.path());
    const std::vector<std::string> matches =
        FindMatches({Native("saves/2006-07/b.pkm"), Native("saves/2006-07"),
                     Native("./saves/2006-07/"), "saves", "missing.pkm"},
                    {Native("saves/c.pkm"), Native("./saves/2006-07/a.pkm"), "missing.pkm"},
                    [](const MatchListProblem&) {});
    EXPECT_EQ(matches, (std::vector<std::string>{Native("saves/2006-07/b.pkm"),
                                                 Native("saves/2006-07/a.pkm"),
                                                 Native("saves/c.pkm"), "missing.pkm"}));
}

// A list of matches as Linux tools, cmd and PowerShell write one, read a line at a time.
TEST(MatchList, ReadsNamesOneALineOrEndedByNulInUtf8OrUtf16) {
    const std::string derbyEte = "Derby \xC3\xA9t\xC3\xA9.pkm";  // "Derby été.pkm"
    const std::string longLine(kMaxListedNameBytes + 1, 'x');
    const struct {
        const char* why;
        std::string list;
        bool nul;
        std::vector<std::string> names;
        std::vector<std::string> problems;
        bool failed;
    } cases[] = {
        {"lines", "a.pkm\nb c.pkm\n", false, {"a.pkm", "b c.pkm"}, {}, false},
        {"no newline at the end", "a.pkm\nb.pkm", false, {"a.pkm", "b.pkm"}, {}, false},
        {"Windows lines, a byte order mark",
         "\xEF\xBB\xBF"
         "a.pkm\r\nb.pkm\r\n",
         false,
         {"a.pkm", "b.pkm"},
         {},
         false},
        {"empty lines skipped", "\n\na.pkm\n\n", false, {"a.pkm"}, {}, false},
        {"NUL-separated, a newline in a name",
         std::string("new\nline.pkm\0b.pkm\0", 19),
         true,
         {"new\nline.pkm", "b.pkm"},
         {},
         false},
        {"nothing", "", false, {}, {}, false},
        // U+FEC0 begins with two bytes of the UTF-8 mark.
        {"a name that starts like a mark",
         "\xEF\xBB\x80.pkm\n",
         false,
         {"\xEF\xBB\x80.pkm"},
         {},
         false},
        {"UTF-16, little-endian (cmd /u, PowerShell 5.1)",
         std::string("\xFF\xFE"
                     "D\0e\0r\0b\0y\0 \0\xE9\0t\0\xE9\0.\0p\0k\0m\0\r\0\n\0"
                     "\x0A\x01.\0p\0k\0m\0\r\0\n\0",
                     46),
         false,
         {derbyEte, "\xC4\x8A.pkm"},  // U+010A holds the byte of a newline
         {},
         false},
        {"UTF-16, big-endian, a character beyond U+FFFF",
         std::string("\xFE\xFF\xD8\x3D\xDE\x00\0.\0p\0k\0m\0\n", 16),
         false,
         {"\xF0\x9F\x98\x80.pkm"},
         {},
         false},
        {"UTF-16 with a surrogate alone",
         std::string("\xFF\xFE"
                     "a\0\n\0\x00\xD8\n\0b\0\n\0",
                     14),
         false,
         {"a", "b"},
         {"line 2"},
         false},
        {"UTF-16, NUL-separated",
         std::string("\xFF\xFE"
                     "a\0\0\0b\0\0\0",
                     10),
         true,
         {"a", "b"},
         {},
         false},
        {"a line too long to be a name",
         "a.pkm\n" + longLine + "\nb.pkm\n",
         false,
         {"a.pkm"},
         {},
         true},
        {"the longest name",
         std::string(kMaxListedNameBytes, 'x'),
         false,
         {std::string(kMaxListedNameBytes, 'x')},
         {},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        std::istringstream list(c.list);
        const ListedNames listed = ReadNameList(list, c.nul);
        EXPECT_EQ(listed.names, c.names);
        std::vector<std::string> problems;
        for (const MatchListProblem& problem : listed.problems) {
            problems.push_back(problem.name);
        }
        EXPECT_EQ(problems, c.problems);
        EXPECT_EQ(listed.failure.has_value(), c.failed);
    }
}

// pkm2tac's words for a list: a name that cannot be read by its line, a list that is none at once.
TEST(MatchList, Pkm2tacSaysWhichLineOfAListIsNoName) {
    const TempDir dir;
    WriteBytes(dir / "a.pkm", MatchOf(BlocksInARow({BlockOf(0x11)})));
    const std::string a16(
        "\xFF\xFE"
        "a\0.\0p\0k\0m\0\n\0\x00\xD8\n\0",
        18);
    WriteBytes(dir / "utf16.txt", Bytes(a16.begin(), a16.end()));
    const std::string tooLong = "a.pkm\n" + std::string(kMaxListedNameBytes + 1, 'x') + "\n";
    WriteBytes(dir / "long.txt", Bytes(tooLong.begin(), tooLong.end()));
    const ProgramResult utf16 = RunPkm2tacInProcess({"-l", "-T", "utf16.txt"}, dir.path());
    EXPECT_EQ(utf16.err, "pkm2tac: utf16.txt: line 2: the name is not valid UTF-16.\n");
    EXPECT_EQ(utf16.out.substr(0, 20), "a.pkm: tactic 1 at o");
    EXPECT_EQ(utf16.status, 1);
    const ProgramResult tooLongRun = RunPkm2tacInProcess({"-l", "-T", "long.txt"}, dir.path());
    EXPECT_EQ(tooLongRun.err,
              "pkm2tac: long.txt: line 2 is longer than the 32768 bytes a name may take.\n");
    EXPECT_EQ(tooLongRun.out, "");
    EXPECT_EQ(tooLongRun.status, 1);
}

// An endless input (pkm2tac -T /dev/zero) ends at the limit of the whole list, with words.
TEST(MatchList, AnEndlessListEndsAtItsLimit) {
    class Endless : public std::streambuf {
        std::array<char, 4096> m_zeros{};
        int_type underflow() override {
            setg(m_zeros.data(), m_zeros.data(), m_zeros.data() + m_zeros.size());
            return 0;
        }
    } endless;
    std::istream list(&endless);
    const ListedNames listed = ReadNameList(list, true);
    EXPECT_TRUE(listed.names.empty());
    EXPECT_EQ(listed.failure, "the list is longer than the 256 MiB a list of names may take");
}

TEST(MatchList, WildcardsMatchAnyRunAndAnyOneCharacter) {
    const struct {
        const wchar_t* pattern;
        const wchar_t* name;
        bool matches;
    } cases[] = {
        {L"*.PKM", L"DERBY.PKM", true},
        {L"*.PKM", L"DERBY.PKMX", false},
        {L"*", L"", true},
        {L"*", L"ANY", true},
        {L"ROUND ?.PKM", L"ROUND 1.PKM", true},
        {L"ROUND ?.PKM", L"ROUND 10.PKM", false},
        {L"*A*B*", L"XAYBZ", true},
        {L"*A*B", L"XAYBZ", false},
        {L"A*A", L"AAA", true},
        {L"A*A", L"A", false},
        {L"DERBY.PKM", L"DERBY.PKM", true},
        {L"DERBY.PKM", L"DERBYXPKM", false},
        {L"*.PKM", L".PKM", true},               // '*' takes an empty run
        {L"ROUND ?.PKM", L"ROUND .PKM", false},  // '?' takes one character, never none
        {L"?", L"", false},
        {L"*AB", L"AAB", true},               // the first 'A' tried for the pattern's is given back
        {L"DERBY.PKM", L"derby.pkm", false},  // compared as they are: the callers fold case
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WildcardMatches(c.pattern, c.name), c.matches)
            << std::string(c.pattern, c.pattern + std::wcslen(c.pattern));
    }
}

// A name the listing calls free is tried without a look-up, so it must be one no file holds:
// names differing in case, or in a character beyond ASCII, count as taken.
// A name is free only where no name of the folder or of the run equals it case-blind, so that
// the folder copies to Windows or a FAT stick with nothing lost.
TEST(FolderNames, CallsANameFreeOnlyWhereNoNameEqualsItCaseBlind) {
    const TempDir dir;
    WriteBytes(dir / "Derby-1.tac", {});
    WriteBytes(dir / "M\xC3\xBCller-1.tac", {});                             // "Müller-1.tac"
    WriteBytes(dir / "\xD0\x94\xD0\xB5\xD1\x80\xD0\xB1\xD0\xB8-1.tac", {});  // "Дерби-1.tac"
    FolderNames names{Path(Utf8FromPath(dir.path()))};
    const struct {
        const char* name;
        std::optional<std::string> holder;
    } cases[] = {
        {"Derby-1.tac", "Derby-1.tac"},
        {"DERBY-1.TAC", "Derby-1.tac"},
        {"M\xC3\x9CLLER-1.tac", "M\xC3\xBCller-1.tac"},  // "MÜLLER-1.tac"
        {"\xD0\xB4\xD0\x95\xD0\xA0\xD0\x91\xD0\x98-1.TAC",
         "\xD0\x94\xD0\xB5\xD1\x80\xD0\xB1\xD0\xB8-1.tac"},  // "дЕРБИ-1.TAC"
        {"M\xC3\xA4ller-1.tac", std::nullopt},               // "Mäller-1.tac"
        {"Derby-2.tac", std::nullopt},
        {"Derby-1 (2).tac", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(names.holderOf(c.name), c.holder) << c.name;
    }
    names.note("Derby-2.tac");
    EXPECT_EQ(names.holderOf("derby-2.tac"), "Derby-2.tac");
    FolderNames unreadable{Path(Utf8FromPath(dir.path() / "missing"))};
    EXPECT_EQ(unreadable.holderOf("Derby-2.tac"), std::nullopt);
}

// On a system whose names keep case, a chosen name one differing only in case holds is passed
// by, or is the tactic already there when it holds the same one.
TEST(Collection, AChosenNameIsTakenByANameThatDiffersOnlyInCase) {
    const TempDir dir;
    WriteBytes(dir / "Derby.pkm", MatchOf(BlocksInARow({BlockOf(0x11), BlockOf(0x22)})));
    fs::create_directory(dir.path() / "out");
    WriteBytes(dir / "out/derby-1.tac", Bytes(10, 'x'));
    WriteBytes(dir / "out/DERBY-2.TAC", ImageFor("DERBY-2", BlockOf(0x22)));
    const ProgramResult result = RunPkm2tacInProcess({"-d", "out", "Derby.pkm"}, dir.path());
    EXPECT_EQ(result.out,
              Native("Derby.pkm: tactic 1 -> out/Derby-1 (2).tac (tactic name \"Derby-1 "
                     "(2)\")\nDerby.pkm: tactic 2 is the same as out/DERBY-2.TAC, "
                     "not written\n"));
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(FilesUnder(dir.path() / "out"),
              (std::vector<std::string>{"DERBY-2.TAC", "Derby-1 (2).tac", "derby-1.tac"}));
}

}  // namespace

}  // namespace velloquin
