// pkm2tac on Windows, end to end: arguments through wmain as UTF-16, output as UTF-8 when
// redirected, Windows folder separators in the names it makes, and existing files kept unless
// --force; in process, the plain words it adds to the writer's messages.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "CommandLine.h"
#include "FileCallsWin.h"
#include "Fingerprint.h"
#include "MatchBuilder.h"
#include "OtherOpener.h"
#include "Pkm2tacRuns.h"
#include "RunProgram.h"
#include "SaveFixtures.h"
#include "TempDir.h"
#include "velloquin/ErrorText.h"
#include "velloquin/MatchScan.h"
#include "velloquin/TacticFile.h"

namespace velloquin {

namespace {

using Bytes = std::vector<std::uint8_t>;

// pkm2tac.exe of the same build, found from this test program's own place; with backslashes
// only, since cmd takes a forward slash in a command's name for the start of a switch.
std::string Pkm2tacPath() {
    std::wstring self(MAX_PATH, L'\0');
    self.resize(GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
    return Utf8FromPath(
        (std::filesystem::path(self).parent_path() / PKM2TAC_FROM_TESTS).lexically_normal());
}

ProgramResult RunPkm2tacExe(const std::vector<std::string>& args, const TempDir& cwd) {
    return RunProgram(Pkm2tacPath(), args, cwd.path());
}

// A match with two tactics: blocks filled with 0x11 and 0x22 at offsets 11 and 1001.
const MatchLayout kTwoTactics{2000, {{10, BlockOf(0x11)}, {1000, BlockOf(0x22)}}, 0x55};

const std::string kDerby = "Derby \xC3\xA9t\xC3\xA9";  // "Derby été"

TEST(Pkm2tac, TakesItsArgumentsAsUnicodeAndPrintsUtf8WhenRedirected) {
    TempDir dir;
    WriteBytes(dir / (kDerby + ".pkm"), MatchOf(kTwoTactics));
    const ProgramResult result = RunPkm2tacExe({"--list", kDerby + ".pkm"}, dir);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, kDerby + ".pkm: tactic 1 at offset 11, fingerprint 475bc944c1956f47\n" +
                              kDerby +
                              ".pkm: tactic 2 at offset 1001, fingerprint e9e757951b41e90c\n");
    EXPECT_EQ(result.err, "");
}

// A file in the way of a name the program chose keeps its name and the tactic takes the next
// free one; one in the way of the player's name is refused. With --force it is replaced.
TEST(Pkm2tac, KeepsExistingTacticFilesUnlessForced) {
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "saves");
    const std::string match = "saves\\" + kDerby + ".pkm";
    WriteBytes(dir / match, MatchOf(kTwoTactics));
    const Bytes old(10, 0x7E);
    WriteBytes(dir / (kDerby + "-1.tac"), old);

    // The names go into the current folder, not the match's: the folder ends at a backslash.
    ProgramResult result = RunPkm2tacExe({match}, dir);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, match + ": tactic 1 -> " + kDerby + "-1 (2).tac (tactic name \"" +
                              kDerby + "-1 (2)\")\n" + match + ": tactic 2 -> " + kDerby +
                              "-2.tac (tactic name \"" + kDerby + "-2\")\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(ReadBytes(dir / (kDerby + "-1.tac")), old);
    EXPECT_EQ(ReadBytes(dir / (kDerby + "-1 (2).tac")), ImageFor(kDerby + "-1 (2)", BlockOf(0x11)));
    EXPECT_EQ(ReadBytes(dir / (kDerby + "-2.tac")), ImageFor(kDerby + "-2", BlockOf(0x22)));

    result = RunPkm2tacExe({"-t", "1", "-o", kDerby + "-1", match}, dir);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "pkm2tac: " + match + ": " + kDerby +
                              "-1.tac already exists (use --force to replace it)\n");
    EXPECT_EQ(ReadBytes(dir / (kDerby + "-1.tac")), old);

    result = RunPkm2tacExe({"--force", match}, dir);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, match + ": tactic 1 -> " + kDerby + "-1.tac (tactic name \"" + kDerby +
                              "-1\")\n" + match + ": tactic 2 is the same as " + kDerby +
                              "-2.tac, not written\n");
    EXPECT_EQ(ReadBytes(dir / (kDerby + "-1.tac")), ImageFor(kDerby + "-1", BlockOf(0x11)));
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{kDerby + "-1 (2).tac", kDerby + "-1.tac",
                                                       kDerby + "-2.tac", "saves"}));
}

struct FolderCase {
    std::vector<std::string> args;
    const char* written;
    const char* tacticName;
};

TEST(Pkm2tac, NamesFilesWithWindowsFoldersWhicheverSlashIsTyped) {
    const FolderCase cases[] = {
        {{"-d", "out", "m.pkm"}, "out\\m-1.tac", "m-1"},
        {{"-d", "out/", "m.pkm"}, "out\\m-1.tac", "m-1"},
        {{"-d", "out\\", "m.pkm"}, "out\\m-1.tac", "m-1"},
        {{"-o", "out/Attack", "m.pkm"}, "out\\Attack.tac", "Attack"},
        {{"-o", "out\\Attack", "m.pkm"}, "out\\Attack.tac", "Attack"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        TempDir dir;
        std::filesystem::create_directory(dir.path() / "out");
        WriteBytes(dir / "m.pkm", MatchOf(kTwoTactics));
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), {"-t", "1"});
        const ProgramResult result = RunPkm2tacExe(args, dir);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, std::string("m.pkm: tactic 1 -> ") + c.written + " (tactic name \"" +
                                  c.tacticName + "\")\n");
        EXPECT_EQ(ReadBytes(dir / c.written), ImageFor(c.tacticName, BlockOf(0x11)));
    }
}

// Windows takes DERBY-1.tac for the Derby-1.tac the run wrote a moment before: even with
// --force, the second tactic takes the next free name.
TEST(Pkm2tac, NeverReplacesWhatTheRunWroteUnderAnotherCase) {
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "a");
    std::filesystem::create_directory(dir.path() / "b");
    std::filesystem::create_directory(dir.path() / "out");
    WriteBytes(dir / "a\\Derby.pkm", MatchOf(kTwoTactics));
    WriteBytes(dir / "b\\DERBY.pkm",
               MatchOf(MatchLayout{2000, {{10, BlockOf(0x33)}, {1000, BlockOf(0x44)}}, 0x55}));
    const ProgramResult result =
        RunPkm2tacExe({"-f", "-q", "-t", "1", "-d", "out", "a\\Derby.pkm", "b\\DERBY.pkm"}, dir);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(ReadBytes(dir / "out\\Derby-1.tac"), ImageFor("Derby-1", BlockOf(0x11)));
    EXPECT_EQ(ReadBytes(dir / "out\\DERBY-1 (2).tac"), ImageFor("DERBY-1 (2)", BlockOf(0x33)));
    EXPECT_EQ(FilesUnder(dir.path() / "out"),
              (std::vector<std::string>{"DERBY-1 (2).tac", "Derby-1.tac"}));
}

// The collector's run as the Windows program makes it: the folder read through the Windows
// API, names with backslashes, the summary line, and no progress line where standard error is
// a file.
TEST(Pkm2tac, WritesEachDistinctTacticOnceWithASummaryAndNoProgressWhenRedirected) {
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "out");
    WriteBytes(dir / "a.pkm", MatchOf(kTwoTactics));
    WriteBytes(dir / "b.pkm",
               MatchOf(MatchLayout{2000, {{10, BlockOf(0x22)}, {1000, BlockOf(0x33)}}, 0x55}));
    WriteBytes(dir / "out\\Mine.tac", ImageFor("Mine", BlockOf(0x11)));
    WriteBytes(dir / "out\\notes.tac", Bytes(944, 0x7E));
    const ProgramResult result = RunPkm2tacExe({"-u", "-d", "out/", "a.pkm", "b.pkm"}, dir);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out,
              "a.pkm: tactic 1 is the same as out\\Mine.tac, not written\n"
              "a.pkm: tactic 2 -> out\\a-2.tac (tactic name \"a-2\")\n"
              "b.pkm: tactic 1 is the same as out\\a-2.tac, not written\n"
              "b.pkm: tactic 2 -> out\\b-2.tac (tactic name \"b-2\")\n");
    EXPECT_EQ(result.err,
              "pkm2tac: out\\notes.tac: not a tactic file, passed over.\n"
              "pkm2tac: 2 matches: 2 with tactics, 0 without, 0 unreadable; 4 tactics found: 2 "
              "written, 1 already in the folder, 1 repeated in this run, 0 failed.\n");
    EXPECT_EQ(ReadBytes(dir / "out\\b-2.tac"), ImageFor("b-2", BlockOf(0x33)));
    EXPECT_EQ(ReadBytes(dir / "out\\notes.tac"), Bytes(944, 0x7E));
}

// A name pkm2tac is asked to write, what is in the folder before, and what it says.
struct PlainWordsCase {
    const char* what;
    std::string output;  // the -o NAME
    bool oldFileHeld;    // Press.tac exists, held by another program without sharing
    std::string folder;  // a folder made first, when not empty
    std::string err;
    std::vector<std::string> entries;  // the folder afterwards, m.pkm aside
};

// A destination whose path is so long that no tactic file in it would be within the 259
// characters the game opens: said at once, before any match is read, when listing too, where
// the folder's files could not even be read.
TEST(Pkm2tac, RefusesADestinationWhosePathLeavesNoRoomForATacticFile) {
    TempDir dir;
    WriteBytes(dir / "m.pkm", MatchOf(kTwoTactics));
    const std::size_t room = MAX_PATH - 1 - Utf8FromPath(dir.path()).size() - 1;
    const std::string fits(room - 8, 'f');     // "\m-1.tac" just fits after it
    const std::string tooLong(room - 6, 't');  // "\-1.tac" would not
    std::filesystem::create_directory(dir.path() / fits);
    std::filesystem::create_directory(dir.path() / tooLong);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-q", "-u", "-d", tooLong, "m.pkm"},
          std::vector<std::string>{"-l", "-u", "-d", tooLong, "m.pkm"}}) {
        SCOPED_TRACE(args[0]);
        const ProgramResult result = RunPkm2tacInProcess(args, dir.path());
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "pkm2tac: destination " + tooLong +
                                  ": its path leaves no room for a tactic file within the 259 "
                                  "characters the game can open.\n");
        EXPECT_EQ(result.status, 1);
    }
    const ProgramResult result =
        RunPkm2tacInProcess({"-q", "-t", "1", "-d", fits, "m.pkm"}, dir.path());
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(FilesUnder(dir.path() / fits), std::vector<std::string>{"m-1.tac"});
}

TEST(Pkm2tac, ExplainsInPlainWordsWhatTheWritersCodeDoesNotSay) {
    const std::string kDevice =
        "Invalid filename; Windows keeps that name for a device, with any extension; choose "
        "another.\n";
    const std::string longFolder(230, 'f');
    const PlainWordsCase cases[] = {
        {"a device name", "CON", false, "", "pkm2tac: m.pkm: CON.tac: " + kDevice, {}},
        {"a device name with the extension",
         "nul.tac",
         false,
         "",
         "pkm2tac: m.pkm: nul.tac: " + kDevice,
         {}},
        {"a numbered device with another extension",
         "com1.txt",
         false,
         "",
         "pkm2tac: m.pkm: com1.txt.tac: " + kDevice,
         {}},
        {"a device with a space before the dot",
         "Lpt9 .tac",
         false,
         "",
         "pkm2tac: m.pkm: Lpt9 .tac: " + kDevice,
         {}},
        {"a character Windows does not allow",
         "a<b",
         false,
         "",
         "pkm2tac: m.pkm: a<b.tac: Invalid filename; " + std::string(kWindowsNameCharactersRule) +
             ".\n",
         {}},
        {"a file another program holds",
         "Press",
         true,
         "",
         "pkm2tac: m.pkm: Press.tac: I/O error 32; another program has the file open.\n",
         {"Press.tac"}},
        {"a path over the length limit",
         longFolder + "\\Attack",
         false,
         longFolder,
         "pkm2tac: m.pkm: " + longFolder +
             "\\Attack.tac: Invalid filename; the path is longer than the 259 characters the "
             "game can open.\n",
         {longFolder}},
        {"a folder that does not exist",
         "nowhere\\Attack",
         false,
         "",
         "pkm2tac: m.pkm: nowhere\\Attack.tac: Invalid filename; the folder does not exist.\n",
         {}},
    };
    const Bytes old(10, 0x7E);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        WriteBytes(dir / "m.pkm", MatchOf(kTwoTactics));
        if (!c.folder.empty()) {
            std::filesystem::create_directory(dir.path() / c.folder);
        }
        std::unique_ptr<OtherOpener> holder;
        if (c.oldFileHeld) {
            WriteBytes(dir / "Press.tac", old);
            holder = std::make_unique<OtherOpener>(dir / "Press.tac", GENERIC_READ, 0);
            ASSERT_TRUE(holder->isOpen());
        }
        const ProgramResult result =
            RunPkm2tacInProcess({"-f", "-t", "1", "-o", c.output, "m.pkm"}, dir.path());
        holder.reset();
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
        std::vector<std::string> entries = c.entries;
        entries.emplace_back("m.pkm");
        std::sort(entries.begin(), entries.end());
        EXPECT_EQ(dir.entries(), entries);
        if (c.oldFileHeld) {
            EXPECT_EQ(ReadBytes(dir / "Press.tac"), old);
        }
    }
}

// A match's name that leads to no file says what it leads to in the program's words, where
// Windows answers only with a code (87 for COM1, 66 for CON), whatever Wine or Windows' own
// description of the code would say.
TEST(Pkm2tac, SaysWhatAMatchNameThatIsNoFileLeadsTo) {
    const struct {
        const char* match;
        const char* cause;
    } cases[] = {
        {"COM1.pkm", "not a regular file"},  {"CON.pkm", "a device, not a file"},
        {"nul.pkm", "a device, not a file"}, {"missing.pkm", "no such file"},
        {"nowhere\\m.pkm", "no such file"},  {"a<b.pkm", "the name is not valid"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        const ProgramResult result = RunPkm2tacInProcess({"-l", c.match}, dir.path());
        EXPECT_EQ(result.err, "pkm2tac: " + std::string(c.match) + ": Cannot open file " + c.match +
                                  "; " + c.cause + ".\n");
        EXPECT_EQ(result.status, 1) << c.match;
    }
    EXPECT_EQ(dir.entries(), std::vector<std::string>{});
}

FileCalls::Table g_system;

// Windows refuses every file in a folder removed while another program had it open: access
// denied while its removal is pending. Staged as the save first asks for a file in "removed".
HANDLE WINAPI createInARemovedFolder(LPCWSTR name, DWORD access, DWORD sharing,
                                     LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                                     HANDLE model) {
    const std::wstring_view path = name;
    if (path.find(L"removed\\") != std::wstring_view::npos) {
        RemoveDirectoryW(L"removed");
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    return g_system.createFile(name, access, sharing, security, disposition, flags, model);
}

TEST(Pkm2tac, SaysAFolderRemovedDuringTheRunDoesNotExist) {
    TempDir dir;
    WriteBytes(dir / "m.pkm", MatchOf(kTwoTactics));
    std::filesystem::create_directory(dir.path() / "removed");
    g_system = FileCalls::Calls();
    FileCalls::Calls().createFile = createInARemovedFolder;
    const ProgramResult result =
        RunPkm2tacInProcess({"-t", "1", "-o", "removed\\Attack", "m.pkm"}, dir.path());
    FileCalls::Calls() = g_system;
    EXPECT_EQ(
        result.err,
        "pkm2tac: m.pkm: removed\\Attack.tac: File access denied; the folder does not exist.\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"m.pkm"});
}

// Windows drops the dots and spaces that end a name: what pkm2tac prints and stores is the name
// the file gets.
TEST(Pkm2tac, NamesTheFileAndTheTacticAsWindowsStoresThem) {
    const std::pair<const char*, const char*> cases[] = {
        {"x.tac..", "x"},
        {"x.tac. .", "x"},
        {"Attack ", "Attack"},
        {"Attack.", "Attack"},
    };
    for (const auto& [output, tacticName] : cases) {
        SCOPED_TRACE(output);
        TempDir dir;
        WriteBytes(dir / "m.pkm", MatchOf(kTwoTactics));
        const ProgramResult result =
            RunPkm2tacInProcess({"-t", "1", "-o", output, "m.pkm"}, dir.path());
        const std::string file = std::string(tacticName) + ".tac";
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out,
                  "m.pkm: tactic 1 -> " + file + " (tactic name \"" + tacticName + "\")\n");
        EXPECT_EQ(ReadBytes(dir / file), ImageFor(tacticName, BlockOf(0x11)));
        std::vector<std::string> entries = {file, "m.pkm"};
        std::sort(entries.begin(), entries.end());
        EXPECT_EQ(dir.entries(), entries);
    }
}

// Matches in a folder tree, as a player keeps them, each holding one tactic; the season's
// rounds and the folder "order" are written out of the order of their names.
const std::vector<std::string> kSavedMatches = {
    "Final.PKM",
    "Derby.pkm",
    "Derby.pkm.bak",
    "notes.txt",
    "2006-07 Season\\Cup\\Round 2.pkm",
    "2006-07 Season\\Cup\\Round 10.pkm",
    "2006-07 Season\\Cup\\Round 1.pkm",
    "2006-07 Season\\League\\Week 3.pkm",
    "order\\C.pkm",
    "order\\b.pkm",
    "order\\A.pkm",
};

const TacticBlock kSavedTactic = BlockOf(0x11);

void SaveMatches(const TempDir& dir) {
    for (const std::string& match : kSavedMatches) {
        std::filesystem::create_directories((dir.path() / PathFromUtf8(match)).parent_path());
        WriteBytes(dir / match, MatchOf(BlocksInARow({kSavedTactic})));
    }
}

// What --list prints for each of the matches, in their order.
std::string ListingOf(const std::vector<std::string>& matches) {
    std::string listing;
    for (const std::string& match : matches) {
        listing += match + ": tactic 1 at offset 101, fingerprint " +
                   FingerprintText(FingerprintOf(kSavedTactic)) + "\n";
    }
    return listing;
}

struct WildcardCase {
    const char* what;
    std::vector<std::string> names;  // after -lq; "ABS" at the start is the folder's full path
    std::vector<std::string> read;   // the matches read, in order
    std::string err;
};

std::string WithFolder(std::string name, const TempDir& dir) {
    if (name.starts_with("ABS")) {
        name.replace(0, 3, Utf8FromPath(dir.path()));
    }
    return name;
}

// Windows shells hand '*' and '?' to the program: pkm2tac matches them in the last part of a
// name, ignoring case as Windows does, and reads what they match in the order of the names.
TEST(Pkm2tac, ExpandsWildcardsInTheLastPartOfAName) {
    const std::string season = "2006-07 Season\\";
    const WildcardCase cases[] = {
        {"in the current folder, case ignored, a longer extension not matched",
         {"*.pkm"},
         {"Derby.pkm", "Final.PKM"},
         ""},
        {"in a full path, the pattern in capitals",
         {"ABS\\*.PKM"},
         {"ABS\\Derby.pkm", "ABS\\Final.PKM"},
         ""},
        {"'?' for one character, inside folders with spaces",
         {season + "Cup\\Round ?.pkm"},
         {season + "Cup\\Round 1.pkm", season + "Cup\\Round 2.pkm"},
         ""},
        {"forward slashes as well",
         {"2006-07 Season/Cup/Round ?.pkm"},
         {season + "Cup\\Round 1.pkm", season + "Cup\\Round 2.pkm"},
         ""},
        {"a folder matched is searched with its subfolders",
         {"2006-07*"},
         {season + "Cup\\Round 1.pkm", season + "Cup\\Round 10.pkm", season + "Cup\\Round 2.pkm",
          season + "League\\Week 3.pkm"},
         ""},
        {"in the order of the names, case ignored",
         {"order\\*"},
         {"order\\A.pkm", "order\\b.pkm", "order\\C.pkm"},
         ""},
        {"a pattern that matches nothing is said, the other names are still read",
         {"*.tac", "Derby.pkm", "nowhere\\*.pkm", "order\\?.pkm"},
         {"Derby.pkm", "order\\A.pkm", "order\\b.pkm", "order\\C.pkm"},
         "pkm2tac: *.tac: no file matches.\npkm2tac: nowhere\\*.pkm: no file matches.\n"},
        {"a wildcard before the last part is said, whatever the last part",
         {"*\\*.pkm", "2006-0?" + season.substr(7) + "Cup\\Round 1.pkm", "order\\?.pkm"},
         {"order\\A.pkm", "order\\b.pkm", "order\\C.pkm"},
         "pkm2tac: *\\*.pkm: wildcards work only in the last part of a name.\n"
         "pkm2tac: 2006-0? Season\\Cup\\Round 1.pkm: wildcards work only in the last part of "
         "a name.\n"},
    };
    TempDir dir;
    SaveMatches(dir);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = {"-lq"};
        std::vector<std::string> read;
        for (const std::string& name : c.names) {
            args.push_back(WithFolder(name, dir));
        }
        for (const std::string& match : c.read) {
            read.push_back(WithFolder(match, dir));
        }
        const ProgramResult result = RunPkm2tacInProcess(args, dir.path());
        EXPECT_EQ(result.out, ListingOf(read));
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.status, c.err.empty() ? 0 : 1);
    }
}

// cmd leaves the wildcards to the program it starts, as every Windows shell does: pkm2tac.exe
// itself expands them.
TEST(Pkm2tac, ExpandsTheWildcardsCmdHandsOn) {
    TempDir dir;
    SaveMatches(dir);
    const ProgramResult result = RunProgram(
        "cmd.exe",
        {"/c", Pkm2tacPath(), "-lq", "2006-07 Season\\Cup\\Round ?.pkm", "order\\*.PKM", "*.tac"},
        dir.path());
    EXPECT_EQ(result.out,
              ListingOf({"2006-07 Season\\Cup\\Round 1.pkm", "2006-07 Season\\Cup\\Round 2.pkm",
                         "order\\A.pkm", "order\\b.pkm", "order\\C.pkm"}));
    EXPECT_EQ(result.err, "pkm2tac: *.tac: no file matches.\n");
    EXPECT_EQ(result.status, 1);
}

// Words as the C runtime splits a command line, but for the quoted folder with its trailing
// backslash that cmd's completion types, which ends its word there.
TEST(Pkm2tac, SplitsTheCommandLineAsTypedInCmd) {
    const struct {
        const wchar_t* line;
        std::vector<std::wstring> words;
    } cases[] = {
        {L"pkm2tac -l a.pkm", {L"-l", L"a.pkm"}},
        {LR"("C:\Program Files\pkm2tac.exe"  -l   "Derby Cup.pkm")", {L"-l", L"Derby Cup.pkm"}},
        {LR"(pkm2tac "C:\Saves\2008-09\")", {LR"(C:\Saves\2008-09\)"}},
        {LR"(pkm2tac -d "C:\My Tactics\" "C:\Saves\2008-09\")",
         {L"-d", LR"(C:\My Tactics\)", LR"(C:\Saves\2008-09\)"}},
        {L"pkm2tac \"C:\\Saves\\2008-09\\\"\t-l", {LR"(C:\Saves\2008-09\)", L"-l"}},
        // As a program that quotes by the runtime's rules writes them.
        {LR"(pkm2tac "C:\My Saves\\" x)", {LR"(C:\My Saves\)", L"x"}},
        {LR"(pkm2tac a\"b "c\"d")", {LR"(a"b)", LR"(c"d)"}},
        {LR"(pkm2tac \\server\share\a.pkm C:\Saves\)",
         {LR"(\\server\share\a.pkm)", LR"(C:\Saves\)"}},
        {LR"(pkm2tac "" x)", {L"", L"x"}},
        {L"pkm2tac   ", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8FromPath(c.line));
        EXPECT_EQ(ArgumentsOfCommandLine(c.line), c.words);
    }
}

// --force over a file with the read-only attribute keeps it, and says why.
TEST(Pkm2tac, ForceOverAReadOnlyFileSaysTheFileIsReadOnly) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-f", "-t1", "-o", "m-1", "m.pkm"},
          std::vector<std::string>{"-f", "-t1", "m.pkm"}}) {
        SCOPED_TRACE(args.size());
        TempDir dir;
        WriteBytes(dir / "m.pkm", MatchOf(kTwoTactics));
        const Bytes old = ImageFor("m-1", BlockOf(0x33));
        WriteBytes(dir / "m-1.tac", old);
        ASSERT_TRUE(
            SetFileAttributesW(PathFromUtf8(dir / "m-1.tac").c_str(), FILE_ATTRIBUTE_READONLY));
        const ProgramResult result = RunPkm2tacInProcess(args, dir.path());
        SetFileAttributesW(PathFromUtf8(dir / "m-1.tac").c_str(), FILE_ATTRIBUTE_NORMAL);
        EXPECT_EQ(result.err,
                  "pkm2tac: m.pkm: m-1.tac: File access denied; the file is read-only.\n");
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(ReadBytes(dir / "m-1.tac"), old);
    }
}

// A program of this build beside the test program: pkm2tac's neighbours stand-ins.
std::string HelperPath(const char* name) {
    std::wstring self(MAX_PATH, L'\0');
    self.resize(GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
    return Utf8FromPath(std::filesystem::path(self).parent_path() / name);
}

// A neighbour program running beside the test, from the moment it says "ready" until it ends.
class Neighbour {
public:
    explicit Neighbour(const std::vector<std::string>& commandLine) : m_out(m_capture / "out") {
        std::wstring command;
        for (const std::string& word : commandLine) {
            command += (command.empty() ? L"\"" : L" \"") + PathFromUtf8(word).wstring() + L"\"";
        }
        SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HANDLE out = CreateFileW(PathFromUtf8(m_out).c_str(), GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = out;
        startup.hStdError = out;
        m_started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                   nullptr, &startup, &m_process) != FALSE;
        CloseHandle(out);
        while (m_started && ReadText(m_out).find("ready") == std::string::npos &&
               WaitForSingleObject(m_process.hProcess, 10) == WAIT_TIMEOUT) {
        }
    }
    Neighbour(const Neighbour&) = delete;
    Neighbour& operator=(const Neighbour&) = delete;
    ~Neighbour() { wait(); }

    [[nodiscard]] bool isReady() const {
        return m_started && ReadText(m_out).find("ready") != std::string::npos;
    }

    // Waits for the program to end; what it wrote.
    std::string wait() {
        if (m_started) {
            WaitForSingleObject(m_process.hProcess, INFINITE);
            CloseHandle(m_process.hThread);
            CloseHandle(m_process.hProcess);
            m_started = false;
        }
        return ReadText(m_out);
    }

private:
    TempDir m_capture;
    std::string m_out;
    PROCESS_INFORMATION m_process{};
    bool m_started = false;
};

// pkm2tac.exe started with the command line cmd's completion types: each quoted folder ends in
// its backslash, which the runtime's rules would take for a quote inside the name.
TEST(Pkm2tac, TakesTheQuotedFoldersCmdCompletes) {
    TempDir dir;
    SaveMatches(dir);
    std::filesystem::create_directory(dir.path() / "My Tactics");
    Neighbour run({Pkm2tacPath(), "-q", "-t1", "-d", WithFolder("ABS\\My Tactics\\", dir),
                   WithFolder("ABS\\order\\", dir)});
    EXPECT_EQ(run.wait(), "");
    EXPECT_EQ(FilesUnder(dir.path() / "My Tactics"),
              (std::vector<std::string>{"A-1.tac", "C-1.tac", "b-1.tac"}));
}

enum class Content { First, New, Old };

struct NeighbourRun {
    const char* neighbour;
    std::vector<std::string> helper;  // the stand-in and its arguments; "DIR" is the folder
    bool oldFiles;                    // Derby-1.tac and Derby-2.tac exist before
    bool firstRun;  // the tactics are written once while the neighbour runs, before the run checked
    int status;
    std::string err;
    Content left;  // what Derby-1.tac holds afterwards
};

// pkm2tac -f among the programs players have beside it, staged by stand-ins built for Windows:
// whatever they do, each file is the old one or the new one and the folder holds nothing else.
TEST(Pkm2tac, ReplacesFilesAmongScannersAndTheGameOrSaysWhyNot) {
    const std::string held = "another program has the file open.\n";
    const NeighbourRun cases[] = {
        {"a scanner holding each new file for 300 ms",
         {"open_each_new_file.exe", "DIR", "300", "4000"},
         false,
         true,
         0,
         "",
         Content::New},
        {"a scanner holding each new file for longer than the save waits",
         {"open_each_new_file.exe", "DIR", "20000", "8000"},
         false,
         true,
         1,
         "pkm2tac: Derby.pkm: Derby-1.tac: I/O error 32; " + held +
             "pkm2tac: Derby.pkm: Derby-2.tac: I/O error 32; " + held,
         Content::First},
        {"the game holding the old file with read and write sharing",
         {"hold_file.exe", "DIR\\Derby-1.tac", "rw", "rw", "4000"},
         true,
         false,
         0,
         "",
         Content::New},
        {"a program holding the old file with read sharing only",
         {"hold_file.exe", "DIR\\Derby-1.tac", "r", "r", "4000"},
         true,
         false,
         1,
         "pkm2tac: Derby.pkm: Derby-1.tac: I/O error 32; " + held,
         Content::Old},
    };
    const Bytes old(10, 0x7E);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.neighbour);
        TempDir dir;
        const MatchLayout first{2000, {{10, BlockOf(0x33)}, {1000, BlockOf(0x44)}}, 0x55};
        WriteBytes(dir / "Derby.pkm", MatchOf(c.firstRun ? first : kTwoTactics));
        if (c.oldFiles) {
            WriteBytes(dir / "Derby-1.tac", old);
            WriteBytes(dir / "Derby-2.tac", old);
        }
        std::vector<std::string> helper = c.helper;
        helper[0] = HelperPath(helper[0].c_str());
        for (std::string& word : helper) {
            if (word.starts_with("DIR")) {
                word.replace(0, 3, Utf8FromPath(dir.path()));
            }
        }
        Neighbour neighbour(helper);
        ASSERT_TRUE(neighbour.isReady()) << neighbour.wait();
        if (c.firstRun) {
            ASSERT_EQ(RunPkm2tacExe({"-q", "Derby.pkm"}, dir).status, 0);
            WriteBytes(dir / "Derby.pkm", MatchOf(kTwoTactics));
            Sleep(300);  // time for a scanner to find the new files
        }
        const ProgramResult result = RunPkm2tacExe({"-f", "-q", "Derby.pkm"}, dir);
        const std::string neighbourSaid = neighbour.wait();
        EXPECT_EQ(result.status, c.status) << neighbourSaid;
        EXPECT_EQ(result.err, c.err);
        switch (c.left) {
            case Content::First:
                EXPECT_EQ(ReadBytes(dir / "Derby-1.tac"), ImageFor("Derby-1", BlockOf(0x33)));
                break;
            case Content::New:
                EXPECT_EQ(ReadBytes(dir / "Derby-1.tac"), ImageFor("Derby-1", BlockOf(0x11)));
                EXPECT_EQ(ReadBytes(dir / "Derby-2.tac"), ImageFor("Derby-2", BlockOf(0x22)));
                break;
            case Content::Old:
                EXPECT_EQ(ReadBytes(dir / "Derby-1.tac"), old);
                break;
        }
        EXPECT_EQ(dir.entries(),
                  (std::vector<std::string>{"Derby-1.tac", "Derby-2.tac", "Derby.pkm"}));
    }
}

// A tactic file another program holds without sharing could hold any tactic: a failure with its
// cause, never replaced, and no second copy written beside it, with --unique or --force alike.
TEST(Pkm2tac, ATacticFileAnotherProgramHoldsIsAFailureNeitherReplacedNorCopied) {
    const std::string held = "another program has the file open.\n";
    const std::string tacticHeld =
        "pkm2tac: Derby.pkm: out\\Derby-1.tac: cannot be read to tell what it holds; " + held;
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"-qu", "-d", "out", "Derby.pkm"},
         "pkm2tac: out\\Derby-1.tac: cannot be read; " + held + tacticHeld},
        {{"-qfu", "-d", "out", "Derby.pkm"},
         "pkm2tac: out\\Derby-1.tac: cannot be read; " + held + tacticHeld},
        {{"-qf", "-d", "out", "Derby.pkm"}, tacticHeld},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        TempDir dir;
        WriteBytes(dir / "Derby.pkm", MatchOf(kTwoTactics));
        std::filesystem::create_directory(dir.path() / "out");
        const Bytes old = ImageFor("Derby-1", BlockOf(0x11));
        WriteBytes(dir / "out/Derby-1.tac", old);
        Neighbour neighbour({HelperPath("hold_file.exe"),
                             Utf8FromPath(dir.path() / "out" / "Derby-1.tac"), "r", "none",
                             "4000"});
        ASSERT_TRUE(neighbour.isReady()) << neighbour.wait();
        const ProgramResult result = RunPkm2tacExe(c.args, dir);
        neighbour.wait();
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(ReadBytes(dir / "out/Derby-1.tac"), old);
        EXPECT_EQ(ReadBytes(dir / "out/Derby-2.tac"), ImageFor("Derby-2", BlockOf(0x22)));
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path() / "out"),
                                std::filesystem::directory_iterator()),
                  2);
    }
}

// Lists as Windows writes them: cmd's dir /b > list.txt in the console's code page (437 under
// Wine's C locale), Notepad's "ANSI" (1252), cmd /u and PowerShell 5.1 in UTF-16, with CR LF.
TEST(Pkm2tac, ReadsListsInTheCodePagesAndUtf16WindowsWrites) {
    const std::string ete = "Derby \xC3\xA9t\xC3\xA9.pkm";  // "Derby été.pkm"
    const std::string muller = "M\xC3\xBCller.pkm";         // "Müller.pkm"
    const struct {
        const char* why;
        std::string list;
    } cases[] = {
        {"the console's code page", "Derby \x82t\x82.pkm\r\nM\x81ller.pkm\r\n"},
        {"the ANSI code page", "Derby \xE9t\xE9.pkm\r\nM\xFCller.pkm\r\n"},
        {"UTF-8", ete + "\r\n" + muller + "\r\n"},
        {"UTF-16", std::string("\xFF\xFE"
                               "D\0e\0r\0b\0y\0 \0\xE9\0t\0\xE9\0.\0p\0k\0m\0\r\0\n\0"
                               "M\0\xFC\0l\0l\0e\0r\0.\0p\0k\0m\0\r\0\n\0",
                               56)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        TempDir dir;
        WriteBytes(dir / ete, MatchOf(kTwoTactics));
        WriteBytes(dir / muller, MatchOf(kTwoTactics));
        WriteBytes(dir / "list.txt", Bytes(c.list.begin(), c.list.end()));
        const ProgramResult result = RunPkm2tacExe({"-q", "-t", "1", "-T", "list.txt"}, dir);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(ReadBytes(dir / "Derby \xC3\xA9t\xC3\xA9-1.tac"),
                  ImageFor("Derby \xC3\xA9t\xC3\xA9-1", BlockOf(0x11)));
        EXPECT_EQ(ReadBytes(dir / "M\xC3\xBCller-1.tac"),
                  ImageFor("M\xC3\xBCller-1", BlockOf(0x11)));
    }
}

// A NAME ending in a folder separator (either slash, or a drive's colon) names a folder: the name
// rule would write a hidden ".tac" into it.
TEST(Pkm2tac, RefusesAFolderAsTheOutputName) {
    for (const char* name : {"out\\", "out/", "D:", ".", "out\\.."}) {
        SCOPED_TRACE(name);
        TempDir dir;
        std::filesystem::create_directory(dir.path() / "out");
        WriteBytes(dir / "m.pkm", MatchOf(kTwoTactics));
        const ProgramResult result = RunPkm2tacExe({"-t", "1", "-o", name, "m.pkm"}, dir);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err,
                  "pkm2tac: option '-o' needs a file NAME, not a folder (use '--directory').\n"
                  "Try 'pkm2tac --help' for more information.\n");
        EXPECT_EQ(FilesUnder(dir.path()), std::vector<std::string>{"m.pkm"});
    }
}

// A match larger than 4 GiB with its tactic beyond the first 4 GiB, read through by pkm2tac.exe
// of this build (the 32-bit one too): its offsets are 64 bits wide. Sparse, so that the zeros
// before the tactic take no disk space.
TEST(Pkm2tac, ListsOffsetsBeyondFourGibibytesExactly) {
    TempDir dir;
    const Bytes tail = MatchOf(BlocksInARow({BlockOf(1)}));
    const std::uint64_t start = (std::uint64_t{5} << 30) + 7;
    const std::wstring name = (dir.path() / "big.pkm").wstring();
    const HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD ignored = 0;
    DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
    LARGE_INTEGER position{};
    position.QuadPart = static_cast<LONGLONG>(start);
    DWORD written = 0;
    const bool done =
        SetFilePointerEx(file, position, nullptr, FILE_BEGIN) != FALSE &&
        WriteFile(file, tail.data(), static_cast<DWORD>(tail.size()), &written, nullptr) != FALSE;
    CloseHandle(file);
    ASSERT_TRUE(done);
    const ProgramResult result = RunPkm2tacExe({"--list", "big.pkm"}, dir);
    EXPECT_EQ(result.out, "big.pkm: tactic 1 at offset " + std::to_string(start + 101) +
                              ", fingerprint " + FingerprintText(FingerprintOf(BlockOf(1))) + "\n");
    EXPECT_EQ(result.status, 0) << result.err;
}

// A Windows player types backslashes and drive letters, and has no find.
TEST(Pkm2tac, HelpGivesWindowsPathsAndExamples) {
    const TempDir dir;
    const ProgramResult result = RunPkm2tacExe({"--help"}, dir);
    ASSERT_EQ(result.status, 0);
    EXPECT_NE(result.out.find(R"(pkm2tac --unique -d C:\Tactics C:\Saves)"), std::string::npos);
    EXPECT_NE(result.out.find(R"(DIR\Derby-K.tac)"), std::string::npos);
    EXPECT_EQ(result.out.find("find -print0"), std::string::npos);
    EXPECT_EQ(result.out.find('/'), std::string::npos);
}

// A match, or a tactic file of the destination, that another program holds for a moment without
// sharing (another run scanning the same match, a scanner) is waited for, as the save waits for
// the destination, rather than reported at once.
TEST(Pkm2tac, WaitsForAMatchOrTacticFileAnotherProgramHoldsForAMoment) {
    const struct {
        const char* held;
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {"Derby.pkm",
         {"Derby.pkm"},
         "Derby.pkm: tactic 1 -> Derby-1.tac (tactic name \"Derby-1\")\n"},
        {"Old.tac",
         {"-u", "Derby.pkm"},
         "Derby.pkm: tactic 1 is the same as Old.tac, not written\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.held);
        TempDir dir;
        WriteBytes(dir / "Derby.pkm", MatchOf(BlocksInARow({BlockOf(0x11)})));
        WriteBytes(dir / "Old.tac", ImageFor("Old", BlockOf(0x11)));
        Neighbour neighbour({HelperPath("hold_file.exe"), dir / c.held, "rw", "none", "400"});
        ASSERT_TRUE(neighbour.isReady()) << neighbour.wait();
        const ProgramResult result = RunPkm2tacExe(c.args, dir);
        neighbour.wait();
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, "");
    }
}

}  // namespace

}  // namespace velloquin
