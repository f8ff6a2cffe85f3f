// A collection from the window where only POSIX can stage it: a folder the player may not write
// into, and a cancel at each file of a collection, the save's calls watched through its table.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CollectionJob.h"
#include "FileCalls.h"
#include "FolderCheck.h"
#include "MatchBuilder.h"
#include "MatchList.h"
#include "SaveFixtures.h"
#include "StagedCalls.h"
#include "TempDir.h"
#include "Unprivileged.h"
#include "velloquin/Path.h"

namespace velloquin {

namespace {

// What the check says of each folder, asked by a player without root's rights; a folder that
// takes files is left as it was.
TEST(WhyFolderCannotTakeFiles, FindsWhatWouldRefuseTheSave) {
    const TempDir dir;
    for (const char* folder : {"open", "read-only"}) {
        std::filesystem::create_directory(dir.path() / folder);
        GiveToUnprivileged(dir / folder);
    }
    WriteBytes(dir / "file.tac", std::vector<std::uint8_t>{0x78});
    ASSERT_EQ(chmod((dir / "read-only").c_str(), 0555), 0);
    const struct {
        const char* folder;
        std::optional<std::string> why;
    } cases[] = {
        {"open", std::nullopt},
        {"read-only", "no file can be created in it; permission denied"},
        {"file.tac", "not a folder"},
        {"gone", "no such folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        const std::string said = OutputAsUnprivileged(
            [&] { return WhyFolderCannotTakeFiles(dir / c.folder).value_or("(takes files)"); });
        EXPECT_EQ(said, c.why.value_or("(takes files)"));
    }
    EXPECT_TRUE(FilesUnder(dir.path() / "open").empty()) << "the probe leaves nothing";
}

// The job being watched, and how many more new files may take their names before the player
// presses Cancel. The table's rows are plain functions, so they reach these as globals.
CollectionJob* g_job = nullptr;
std::size_t g_filesBeforeCancel = 0;
FileCalls::Table g_system;

// A tactic file takes its name (not a temporary one); Cancel is pressed at the chosen one.
void tookName(int result, const char* name) {
    if (result == 0 && !std::string_view(name).starts_with(".velloquin-") &&
        --g_filesBeforeCancel == 0) {
        g_job->cancel();
    }
}

int nameUnnamedThenCount(int fd, int folder, const char* name) {
    const int result = g_system.nameUnnamed(fd, folder, name);
    tookName(result, name);
    return result;
}

int renameThenCount(int folder, const char* from, const char* to) {
    const int result = g_system.renameWithoutReplacing(folder, from, to);
    tookName(result, to);
    return result;
}

// Cancel pressed as each file of a small collection takes its name: the match in hand is
// finished, every match counted has all its tactics handled, and the box's numbers are the
// files in the folder. The matches are read in the order of their names.
TEST(CollectionJobCancel, TheBoxCountsTheFilesOnDiskAtEveryCancel) {
    const struct {
        std::size_t cancelAt;  // the file that takes its name as Cancel is pressed
        const char* cancelled;
        const char* matches;
        const char* tactics;
    } cases[] = {
        {1, "Cancelled after 1 of 6 matches.\n",
         "1 match read: 1 with tactics, 0 without, 0 unreadable.",
         "2 tactics found: 2 written, 0 already in the folder, 0 repeated, 0 failed."},
        {2, "Cancelled after 1 of 6 matches.\n",
         "1 match read: 1 with tactics, 0 without, 0 unreadable.",
         "2 tactics found: 2 written, 0 already in the folder, 0 repeated, 0 failed."},
        {3, "Cancelled after 2 of 6 matches.\n",
         "2 matches read: 2 with tactics, 0 without, 0 unreadable.",
         "3 tactics found: 3 written, 0 already in the folder, 0 repeated, 0 failed."},
        {4, "Cancelled after 4 of 6 matches.\n",
         "4 matches read: 3 with tactics, 1 without, 0 unreadable.",
         "5 tactics found: 4 written, 0 already in the folder, 1 repeated, 0 failed."},
        {5, "Cancelled after 5 of 6 matches.\n",
         "5 matches read: 4 with tactics, 1 without, 0 unreadable.",
         "6 tactics found: 5 written, 0 already in the folder, 1 repeated, 0 failed."},
        {6, "", "6 matches read: 5 with tactics, 1 without, 0 unreadable.",
         "8 tactics found: 7 written, 0 already in the folder, 1 repeated, 0 failed."},
        {7, "", "6 matches read: 5 with tactics, 1 without, 0 unreadable.",
         "8 tactics found: 7 written, 0 already in the folder, 1 repeated, 0 failed."},
    };
    const StagedCalls staged;
    g_system = FileCalls::Calls();
    FileCalls::Calls().nameUnnamed = nameUnnamedThenCount;
    FileCalls::Calls().renameWithoutReplacing = renameThenCount;
    for (const auto& c : cases) {
        SCOPED_TRACE("cancelled at file " + std::to_string(c.cancelAt));
        const TempDir dir;
        std::filesystem::create_directories(dir.path() / "saves");
        std::filesystem::create_directories(dir.path() / "tactics");
        // a: 2 new; b: 1 new; c: none; d: a's first again and 1 new; e: 1 new, then cut short
        // inside its second; f: 2 new. Seven files in all.
        WriteBytes(dir / "saves/a.pkm", MatchOf(BlocksInARow({BlockOf(0x10), BlockOf(0x11)})));
        WriteBytes(dir / "saves/b.pkm", MatchOf(BlocksInARow({BlockOf(0x20)})));
        WriteBytes(dir / "saves/c.pkm", MatchOf(BlocksInARow({})));
        WriteBytes(dir / "saves/d.pkm", MatchOf(BlocksInARow({BlockOf(0x10), BlockOf(0x40)})));
        WriteBytes(dir / "saves/e.pkm",
                   MatchOf({1134, {{100, BlockOf(0x50)}, {1033, BlockOf(0x51)}}, 0x55}));
        WriteBytes(dir / "saves/f.pkm", MatchOf(BlocksInARow({BlockOf(0x60), BlockOf(0x61)})));
        const std::string tactics = dir / "tactics";
        CollectionJob job(FindMatches({}, {dir / "saves"}, {}), {}, Path(tactics));
        g_job = &job;
        g_filesBeforeCancel = c.cancelAt;
        job.run();
        const std::string summary = job.summary();
        EXPECT_EQ(summary, std::string(c.cancelled) + "Tactics collected into " + tactics +
                               ".\n\n" + c.matches + "\n" + c.tactics +
                               (c.cancelAt >= 5 ? "\n\nWhat failed:\n" + (dir / "saves/e.pkm") +
                                                      ": 1 tactic collected, then the file ends "
                                                      "inside a tactic."
                                                : std::string()));
        const std::vector<std::string> files = FilesUnder(tactics);
        EXPECT_NE(std::string(c.tactics).find(": " + std::to_string(files.size()) + " written"),
                  std::string::npos)
            << files.size() << " files on disk";
        for (const std::string& file : files) {
            const std::optional<std::vector<std::uint8_t>> bytes =
                ContentOf(dir / ("tactics/" + file));
            ASSERT_TRUE(bytes);
            EXPECT_TRUE(BlockOfTacticFile(*bytes).has_value()) << file << " is whole";
        }
    }
    g_job = nullptr;
}

}  // namespace

}  // namespace velloquin
