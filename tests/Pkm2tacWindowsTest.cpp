// pkm2tac on Windows, end to end: arguments through wmain as UTF-16, output as UTF-8 when
// redirected, Windows folder separators in the names it makes, and existing files kept unless
// --force.

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "MatchBuilder.h"
#include "RunProgram.h"
#include "SaveFixtures.h"
#include "TempDir.h"
#include "velloquin/MatchScan.h"
#include "velloquin/TacticFile.h"

namespace velloquin {

namespace {

using Bytes = std::vector<std::uint8_t>;

// pkm2tac.exe of the same build, found from this test program's own place.
std::string Pkm2tacPath() {
    std::wstring self(MAX_PATH, L'\0');
    self.resize(GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
    return Utf8FromPath(std::filesystem::path(self).parent_path() / PKM2TAC_FROM_TESTS);
}

ProgramResult RunPkm2tacProgram(const std::vector<std::string>& args, const TempDir& cwd) {
    return RunProgram(Pkm2tacPath(), args, cwd.path());
}

// A match with two tactics: blocks filled with 0x11 and 0x22 at offsets 11 and 1001.
const MatchLayout kTwoTactics{2000, {{10, BlockOf(0x11)}, {1000, BlockOf(0x22)}}, 0x55};

const std::string kDerby = "Derby \xC3\xA9t\xC3\xA9";  // "Derby été"

TEST(Pkm2tac, TakesItsArgumentsAsUnicodeAndPrintsUtf8WhenRedirected) {
    TempDir dir;
    WriteBytes(dir / (kDerby + ".pkm"), MatchOf(kTwoTactics));
    const ProgramResult result = RunPkm2tacProgram({"--list", kDerby + ".pkm"}, dir);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, kDerby + ".pkm: tactic 1 at offset 11\n" + kDerby +
                              ".pkm: tactic 2 at offset 1001\n");
    EXPECT_EQ(result.err, "");
}

TEST(Pkm2tac, KeepsExistingTacticFilesUnlessForced) {
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "saves");
    const std::string match = "saves\\" + kDerby + ".pkm";
    WriteBytes(dir / match, MatchOf(kTwoTactics));
    const Bytes old(10, 0x7E);
    WriteBytes(dir / (kDerby + "-1.tac"), old);

    // The names go into the current folder, not the match's: the folder ends at a backslash.
    ProgramResult result = RunPkm2tacProgram({match}, dir);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out,
              match + ": tactic 2 -> " + kDerby + "-2.tac (tactic name \"" + kDerby + "-2\")\n");
    EXPECT_EQ(result.err, "pkm2tac: " + match + ": " + kDerby +
                              "-1.tac already exists (use --force to replace it)\n");
    EXPECT_EQ(ReadBytes(dir / (kDerby + "-1.tac")), old);
    EXPECT_EQ(ReadBytes(dir / (kDerby + "-2.tac")), ImageFor(kDerby + "-2", BlockOf(0x22)));

    result = RunPkm2tacProgram({"--force", "--quiet", match}, dir);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadBytes(dir / (kDerby + "-1.tac")), ImageFor(kDerby + "-1", BlockOf(0x11)));
    EXPECT_EQ(dir.entries(),
              (std::vector<std::string>{kDerby + "-1.tac", kDerby + "-2.tac", "saves"}));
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
        const ProgramResult result = RunPkm2tacProgram(args, dir);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, std::string("m.pkm: tactic 1 -> ") + c.written + " (tactic name \"" +
                                  c.tacticName + "\")\n");
        EXPECT_EQ(ReadBytes(dir / c.written), ImageFor(c.tacticName, BlockOf(0x11)));
    }
}

TEST(Pkm2tac, NeverReplacesWhatTheRunWroteUnderAnotherCase) {
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "a");
    std::filesystem::create_directory(dir.path() / "b");
    std::filesystem::create_directory(dir.path() / "out");
    WriteBytes(dir / "a\\Derby.pkm", MatchOf(kTwoTactics));
    WriteBytes(dir / "b\\DERBY.pkm",
               MatchOf(MatchLayout{2000, {{10, BlockOf(0x33)}, {1000, BlockOf(0x44)}}, 0x55}));
    const ProgramResult result = RunPkm2tacProgram(
        {"-f", "-q", "-t", "1", "-d", "out", "a\\Derby.pkm", "b\\DERBY.pkm"}, dir);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "pkm2tac: b\\DERBY.pkm: out\\DERBY-1.tac: already written from a\\Derby.pkm in this "
              "run, not replaced.\n");
    EXPECT_EQ(ReadBytes(dir / "out\\Derby-1.tac"), ImageFor("Derby-1", BlockOf(0x11)));
}

// A NAME ending in a folder separator (either slash, or a drive's colon) names a folder: the name
// rule would write a hidden ".tac" into it.
TEST(Pkm2tac, RefusesAFolderAsTheOutputName) {
    for (const char* name : {"out\\", "out/", "D:"}) {
        SCOPED_TRACE(name);
        TempDir dir;
        std::filesystem::create_directory(dir.path() / "out");
        WriteBytes(dir / "m.pkm", MatchOf(kTwoTactics));
        const ProgramResult result = RunPkm2tacProgram({"-t", "1", "-o", name, "m.pkm"}, dir);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err,
                  "pkm2tac: option '-o' needs a file NAME, not a folder (use --directory DIR)\n"
                  "Try 'pkm2tac --help' for more information.\n");
        EXPECT_EQ(FilesUnder(dir.path()), std::vector<std::string>{"m.pkm"});
    }
}

}  // namespace

}  // namespace velloquin
