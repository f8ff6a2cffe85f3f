// pkm2tac under faults: a match that is no regular file, odd names, a file-size limit,
// destinations that are folders or links, and a batch interrupted by a signal at each of its
// system calls in turn. Each ends in the exact message and exit status, with no file lost and no
// temporary file left. Run in process (the interrupted batch in a child process), but under a
// file-size limit, which needs the real program. The faults of the
// save itself (full, read-only, no regular file) are the core's tests.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "FileCalls.h"
#include "Fingerprint.h"
#include "MatchBuilder.h"
#include "Pkm2tacRuns.h"
#include "SaveFixtures.h"
#include "StagedCalls.h"
#include "TempDir.h"
#include "Unprivileged.h"
#include "velloquin/MatchScan.h"
#include "velloquin/TacticFile.h"

namespace velloquin {

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// The scan's tests go through what is no match file; here, that one is reported in pkm2tac's
// form and the batch goes on.
TEST(Pkm2tacFaults, AMatchThatIsNoRegularFileIsReportedAndTheBatchGoesOn) {
    const TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "pipe.pkm").c_str(), 0644), 0);
    WriteBytes(dir / "good.pkm", MatchOf(BlocksInARow({BlockOf(1)})));
    const ProgramResult result =
        RunPkm2tacInProcess({"--list", "pipe.pkm", "/dev/zero", "good.pkm"}, dir.path());
    EXPECT_EQ(result.err,
              "pkm2tac: pipe.pkm: Cannot open file pipe.pkm; not a regular file.\n"
              "pkm2tac: /dev/zero: Cannot open file /dev/zero; not a regular file.\n"
              "pkm2tac: 3 matches: 1 with tactics, 0 without, 2 unreadable; 1 tactic found.\n");
    EXPECT_EQ(result.out, "good.pkm: tactic 1 at offset 101, fingerprint " +
                              FingerprintText(FingerprintOf(BlockOf(1))) + "\n");
    EXPECT_EQ(result.status, 1);
}

// The causes the system reports, in the program's own words: a read the disk fails (a broken
// block, staged through the read row of the table once the scan is under way) is said so rather
// than guessed from the file's size, and a folder named with -d whose links lead round in a loop
// is not told in the C library's lower-case words.
TEST(Pkm2tacFaults, FailuresSayTheCauseTheSystemReported) {
    const TempDir dir;
    WriteBytes(dir / "big.pkm", MatchOf(BlocksInARow({BlockOf(1)}, 400000)));
    fs::create_directory_symlink("loop", dir.path() / "loop");
    static int readsLeft = 0;
    const struct {
        const char* what;
        std::vector<std::string> args;
        int readsBeforeTheFailure;  // -1: the read row as it is
        std::string err;
    } cases[] = {
        {"a broken block",
         {"-l", "big.pkm"},
         1,
         "pkm2tac: big.pkm: Stream read error; the disk reported a failure.\n"},
        {"a broken first block",
         {"-l", "big.pkm"},
         0,
         "pkm2tac: big.pkm: Stream read error; the disk reported a failure.\n"},
        {"links round in a loop",
         {"-d", "loop", "big.pkm"},
         -1,
         "pkm2tac: destination loop: the path's links lead round in a loop.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const StagedCalls staged;
        readsLeft = c.readsBeforeTheFailure;
        if (readsLeft >= 0) {
            FileCalls::Calls().read = [](int fd, void* bytes, std::size_t size) -> ssize_t {
                if (readsLeft-- == 0) {
                    errno = EIO;
                    return -1;
                }
                return ::read(fd, bytes, size);
            };
        }
        const ProgramResult result = RunPkm2tacInProcess(c.args, dir.path());
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.status, 1);
    }
}

TEST(Pkm2tacFaults, AMatchTheCallerMayNotReadSaysSo) {
    const TempDir dir;
    WriteBytes(dir / "locked.pkm", MatchOf(BlocksInARow({BlockOf(1)})));
    ::chmod((dir / "locked.pkm").c_str(), 0);
    ::chmod(dir.path().c_str(), 0755);
    const std::string err =
        OutputAsUnprivileged([&] { return RunPkm2tacInProcess({"locked.pkm"}, dir.path()).err; });
    EXPECT_EQ(err, "pkm2tac: locked.pkm: Cannot open file locked.pkm; permission denied.\n");
}

// A folder the caller may not write into is found out before a match is read, as the window
// finds it; a list only reads it.
TEST(Pkm2tacFaults, ADestinationTheCallerMayNotWriteIntoEndsTheRunAtOnce) {
    const TempDir dir;
    WriteBytes(dir / "a.pkm", MatchOf(BlocksInARow({BlockOf(1)})));
    fs::create_directory(dir.path() / "out");
    ::chmod((dir / "out").c_str(), 0555);
    ::chmod(dir.path().c_str(), 0755);
    const struct {
        std::vector<std::string> args;
        std::string err;
        int status;
    } cases[] = {
        {{"-d", "out", "a.pkm"},
         "pkm2tac: destination out: no file can be created in it; permission denied.\n",
         1},
        {{"-l", "-u", "-d", "out", "a.pkm"}, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const std::string shown = OutputAsUnprivileged([&] {
            const ProgramResult result = RunPkm2tacInProcess(c.args, dir.path());
            return result.err + "exit " + std::to_string(result.status);
        });
        EXPECT_EQ(shown, c.err + "exit " + std::to_string(c.status));
        EXPECT_TRUE(FilesUnder(dir.path() / "out").empty());
    }
}

// A tactic file the caller may not read could hold any tactic: it is a failure with its cause,
// never replaced, and no second copy of a tactic whose name it holds is written beside it.
TEST(Pkm2tacFaults, ATacticFileTheCallerMayNotReadIsAFailureNeverReplacedNorCopied) {
    const TacticBlock first = BlockOf(1);
    const Bytes locked = ImageFor("a-1", first);
    const std::string denied = "out/a-1.tac: cannot be read; permission denied.\n";
    const std::string tacticDenied =
        "pkm2tac: a.pkm: out/a-1.tac: cannot be read to tell what it holds; permission denied.\n";
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"-qu", "-d", "out", "a.pkm"}, "pkm2tac: " + denied + tacticDenied},
        {{"-qfu", "-d", "out", "a.pkm"}, "pkm2tac: " + denied + tacticDenied},
        {{"-q", "-d", "out", "a.pkm"}, tacticDenied},
        {{"-qf", "-d", "out", "a.pkm"}, tacticDenied},
        {{"--duplicates", "out"},
         "pkm2tac: " + denied +
             "pkm2tac: 0 tactic files read; 0 tactics are in more than one (0 files).\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const TempDir dir;
        WriteBytes(dir / "a.pkm", MatchOf(BlocksInARow({first, BlockOf(2)})));
        fs::create_directory(dir.path() / "out");
        GiveToUnprivileged(dir / "out");
        WriteBytes(dir / "out/a-1.tac", locked);
        ::chmod((dir / "out/a-1.tac").c_str(), 0);
        ::chmod(dir.path().c_str(), 0755);
        const std::string shown = OutputAsUnprivileged([&] {
            const ProgramResult result = RunPkm2tacInProcess(c.args, dir.path());
            return result.err + "exit " + std::to_string(result.status);
        });
        EXPECT_EQ(shown, c.err + "exit 1");
        // Readable again for the check, also where the suite itself runs unprivileged.
        ::chmod((dir / "out/a-1.tac").c_str(), 0644);
        EXPECT_EQ(ReadBytes(dir / "out/a-1.tac"), locked);
        const std::vector<std::string> expected =
            c.args[0] == "--duplicates" ? std::vector<std::string>{"a-1.tac"}
                                        : std::vector<std::string>{"a-1.tac", "a-2.tac"};
        EXPECT_EQ(FilesUnder(dir.path() / "out"), expected);
    }
}

TEST(Pkm2tacFaults, ListsOffsetsBeyondFourGibibytesExactly) {
    const TempDir dir;
    const Bytes tail = MatchOf(BlocksInARow({BlockOf(1)}));
    const std::uint64_t start = (std::uint64_t{1} << 32) + 7;
    // Sparse: the zero bytes before the match's tail take no disk space.
    const int fd = ::open((dir / "big.pkm").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, tail.data(), tail.size(), static_cast<off_t>(start)),
              static_cast<ssize_t>(tail.size()));
    ::close(fd);
    const ProgramResult result = RunPkm2tacInProcess({"--list", "big.pkm"}, dir.path());
    EXPECT_EQ(result.out, "big.pkm: tactic 1 at offset " + std::to_string(start + 101) +
                              ", fingerprint " + FingerprintText(FingerprintOf(BlockOf(1))) + "\n");
    EXPECT_EQ(result.status, 0);
}

// A match's name is the player's; the tactic's name is the program's choice, so control
// characters become spaces and a name too long for a tactic is shortened, by whole characters.
TEST(Pkm2tacFaults, OddMatchNamesGiveTacticFilesOfTheSameNameOrOneTheGameTakes) {
    const std::string longStem(141, 'x');
    std::string longWide = std::string(70, 'x');
    for (int i = 0; i < 10; ++i) {
        longWide += "\xC3\xBC";  // ü
    }
    longWide += std::string(60, 'y');
    const struct {
        std::string stem;
        std::string chosen;  // the stem of the file written
    } cases[] = {
        {"with space", "with space-1"},
        {"quote's \"double\"", "quote's _double_-1"},
        {"bad \xFF", "bad \xFF-1"},
        {"new\nline\ttab", "new line tab-1"},
        {"c1\xC2\x9B"
         "end",
         "c1 end-1"},
        {longStem, std::string(125, 'x') + "-1"},
        // 140 characters in 150 bytes: cut between whole characters, to 125 of them.
        {longWide, longWide.substr(0, 70 + 2 * 10 + 45) + "-1"},
        {"lpt1.final", "lpt1_.final-1"},
        {"Con .x", "Con _.x-1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stem);
        const TempDir dir;
        WriteBytes(dir / (c.stem + ".pkm"), MatchOf(BlocksInARow({BlockOf(1)})));
        const ProgramResult result =
            RunPkm2tacInProcess({"--tactic=1", c.stem + ".pkm"}, dir.path());
        EXPECT_EQ(result.out, c.stem + ".pkm: tactic 1 -> " + c.chosen + ".tac (tactic name \"" +
                                  StoredTacticName(c.chosen) + "\")\n");
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(ContentOf(dir / (c.chosen + ".tac")),
                  TacticFileImage(EncodeTacticName(c.chosen), BlockOf(1)));
    }
}

// The program ignores SIGXFSZ, so that a file-size limit ends in a message rather than in the
// signal; what the save does under the limit is the core's test.
TEST(Pkm2tacFaults, AFileSizeLimitIsDiskFullNotASignal) {
    const TempDir dir;
    WriteBytes(dir / "m.pkm", MatchOf(BlocksInARow({BlockOf(1)})));
    const Bytes old(300, 0x7E);
    WriteBytes(dir / "m-1.tac", old);
    const ProgramResult result =
        RunPkm2tacProgram({"--force", "m.pkm"}, dir.path(), {}, {"prlimit", "--fsize=500", "--"});
    EXPECT_EQ(result.err, "pkm2tac: m.pkm: m-1.tac: Disk full.\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(ReadBytes(dir / "m-1.tac"), old);
    EXPECT_EQ(FilesUnder(dir.path()), (std::vector<std::string>{"m-1.tac", "m.pkm"}));
}

TEST(Pkm2tacFaults, DestinationsThatAreFoldersOrLinks) {
    const TempDir dir;
    WriteBytes(dir / "m.pkm", MatchOf(BlocksInARow({BlockOf(1)})));
    fs::create_directory(dir.path() / "folder.tac");
    fs::create_directory(dir.path() / "real");
    WriteBytes(dir / "real/target.tac", Bytes(10, 0));
    fs::create_symlink("real/target.tac", dir.path() / "link.tac");

    // One true message, with --force or without: a folder is never replaced.
    for (const char* force : {"-f", "-q"}) {
        const ProgramResult folder =
            RunPkm2tacInProcess({force, "-t1", "-o", "folder.tac", "m.pkm"}, dir.path());
        EXPECT_EQ(folder.err, "pkm2tac: m.pkm: folder.tac: File access denied.\n") << force;
        EXPECT_EQ(folder.status, 1) << force;
    }

    const ProgramResult link =
        RunPkm2tacInProcess({"-fq", "-t1", "-o", "link.tac", "m.pkm"}, dir.path());
    EXPECT_EQ(link.status, 0) << link.err;
    EXPECT_TRUE(fs::is_symlink(dir.path() / "link.tac"));
    EXPECT_EQ(ReadBytes(dir / "real/target.tac"),
              TacticFileImage(EncodeTacticName("link"), BlockOf(1)));
    EXPECT_EQ(FilesUnder(dir.path()),
              (std::vector<std::string>{"link.tac", "m.pkm", "real/target.tac"}));
}

// Ctrl+C or kill at any call of a batch that replaces files: the run ends at once between two
// saves, or after the save it interrupts, so the files written before the signal are new and
// the rest old, each whole, and nothing else is in the folder.
TEST(Pkm2tacFaults, AnInterruptedBatchLeavesEachFileOldOrNew) {
    constexpr std::size_t kMatches = 3;
    const Bytes old(300, 0x7E);
    std::vector<std::string> args = {"--force", "--quiet", "--directory", "out"};
    std::vector<std::string> stems;  // in the order the run writes them
    for (std::size_t i = 0; i < kMatches; ++i) {
        args.push_back("m" + std::to_string(i) + ".pkm");
        for (const int k : {1, 2}) {
            stems.push_back("m" + std::to_string(i) + "-" + std::to_string(k));
        }
    }
    // A folder with the matches and the old files, which the unprivileged caller may replace.
    const auto prepare = [&](const TempDir& dir) {
        for (std::size_t i = 0; i < kMatches; ++i) {
            WriteBytes(dir / args[4 + i], MatchOf(BlocksInARow({BlockOf(1), BlockOf(2)})));
        }
        fs::create_directory(dir.path() / "out");
        GiveToUnprivileged(dir / "out");
        for (const std::string& stem : stems) {
            WriteBytes(dir / ("out/" + stem + ".tac"), old);
            GiveToUnprivileged(dir / ("out/" + stem + ".tac"));
        }
    };
    const auto run = [&](const TempDir& dir, std::size_t stopAt, AtTheCall at) {
        return RunStoppedAtCall([](FileCalls::Table&) {},
                                [&] { return RunPkm2tacInProcess(args, dir.path()).status; },
                                stopAt, at);
    };
    const std::vector<std::string> calls = [&] {
        const TempDir dir;
        prepare(dir);
        const StoppedRun whole = run(dir, 0, {});
        EXPECT_EQ(whole.status, 0);
        return whole.rows;
    }();
    for (const int signal : {SIGINT, SIGTERM}) {
        for (std::size_t stopAt = 1; stopAt <= calls.size(); ++stopAt) {
            SCOPED_TRACE("signal " + std::to_string(signal) + " at call " + std::to_string(stopAt) +
                         " of " + std::to_string(calls.size()) + ", " + calls[stopAt - 1]);
            const TempDir dir;
            prepare(dir);
            const StoppedRun stopped = run(dir, stopAt, {.signal = signal});
            EXPECT_EQ(stopped.status, 128 + signal);
            std::string shown;  // n for each new file, o for each old one, in the run's order
            for (std::size_t i = 0; i < stems.size(); ++i) {
                const Bytes left = ReadBytes(dir / ("out/" + stems[i] + ".tac"));
                const Bytes fresh = TacticFileImage(EncodeTacticName(stems[i]),
                                                    BlockOf(static_cast<std::uint8_t>(1 + i % 2)));
                shown += left == fresh ? 'n' : left == old ? 'o' : '?';
            }
            EXPECT_EQ(shown.find_first_not_of('n'), shown.find_first_of("o?")) << shown;
            EXPECT_EQ(shown.find('?'), std::string::npos) << shown;
            EXPECT_EQ(FilesUnder(dir.path() / "out").size(), stems.size());
        }
    }
}

}  // namespace

}  // namespace velloquin
