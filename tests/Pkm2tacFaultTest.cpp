// pkm2tac under faults: odd files offered as matches, odd names, full and read-only file
// systems, destinations that are folders or links, and a batch interrupted by a signal. Each
// ends in the exact message and exit status, with no file lost and no temporary file left.
// Run in process, but under a file-size limit and when killed, which need the real program.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Fingerprint.h"
#include "MatchBuilder.h"
#include "MountNamespace.h"
#include "Pkm2tacRuns.h"
#include "SaveFixtures.h"
#include "TempDir.h"
#include "velloquin/MatchScan.h"
#include "velloquin/TacticFile.h"

namespace velloquin {

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

TEST(Pkm2tacFaults, MatchesThatAreNoRegularFileAreReportedAndTheBatchGoesOn) {
    const TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "pipe.pkm").c_str(), 0644), 0);
    fs::create_directory(dir.path() / "folder.pkm");
    fs::create_symlink("nowhere.pkm", dir.path() / "dangling.pkm");
    fs::create_symlink("loop.pkm", dir.path() / "loop.pkm");
    WriteBytes(dir / "good.pkm", MatchOf(BlocksInARow({BlockOf(1)})));
    const ProgramResult result = RunPkm2tacInProcess(
        {"--list", "pipe.pkm", "folder.pkm", "/dev/zero", "dangling.pkm", "loop.pkm", "good.pkm"},
        dir.path());
    EXPECT_EQ(result.err,
              "pkm2tac: pipe.pkm: Cannot open file pipe.pkm.\n"
              "pkm2tac: folder.pkm: Cannot open file folder.pkm.\n"
              "pkm2tac: /dev/zero: Cannot open file /dev/zero.\n"
              "pkm2tac: dangling.pkm: Cannot open file dangling.pkm.\n"
              "pkm2tac: loop.pkm: Cannot open file loop.pkm.\n"
              "pkm2tac: 1 match read, 1 tactic found, 0 written, 0 already present, 5 failed.\n");
    EXPECT_EQ(result.out, "good.pkm: tactic 1 at offset 101, fingerprint " +
                              FingerprintText(FingerprintOf(BlockOf(1))) + "\n");
    EXPECT_EQ(result.status, 1);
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

TEST(Pkm2tacFaults, OddMatchNamesGiveTacticFilesOfTheSameName) {
    const TempDir dir;
    for (const std::string stem : {"with space", "quote's \"double\"", "new\nline", "bad \xFF"}) {
        SCOPED_TRACE(stem);
        WriteBytes(dir / (stem + ".pkm"), MatchOf(BlocksInARow({BlockOf(1)})));
        const ProgramResult result = RunPkm2tacInProcess({"--tactic=1", stem + ".pkm"}, dir.path());
        EXPECT_EQ(result.out, stem + ".pkm: tactic 1 -> " + stem + "-1.tac (tactic name \"" +
                                  StoredTacticName(stem + "-1") + "\")\n");
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(ReadBytes(dir / (stem + "-1.tac")),
                  TacticFileImage(EncodeTacticName(stem + "-1"), BlockOf(1)));
    }
}

TEST(Pkm2tacFaults, AFileSizeLimitIsDiskFullAndTheOldFileStays) {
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

TEST(Pkm2tacFaults, FullAndReadOnlyFileSystemsKeepTheOldFile) {
    const struct {
        const char* why;
        std::string expectedError;
        void (*damage)(const std::string& folder);
    } cases[] = {
        {"full", "pkm2tac: m.pkm: out/m-1.tac: Disk full.\n",
         [](const std::string& folder) {
             std::ofstream filler(folder + "/filler", std::ios::binary);
             const std::string chunk(4096, 'f');
             while (filler.write(chunk.data(), static_cast<std::streamsize>(chunk.size()))) {
             }
         }},
        {"read-only", "pkm2tac: m.pkm: out/m-1.tac: File access denied.\n",
         [](const std::string& folder) {
             ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const TempDir dir;
        WriteBytes(dir / "m.pkm", MatchOf(BlocksInARow({BlockOf(1)})));
        fs::create_directory(dir.path() / "out");
        const std::string out = dir / "out";
        const int verdict = InPrivateMountNamespace([&] {
            if (::mount("tmpfs", out.c_str(), "tmpfs", 0, "size=64k") != 0) {
                return kCannotMount;
            }
            const Bytes old(300, 0x7E);
            WriteBytes(out + "/m-1.tac", old);
            c.damage(out);
            const ProgramResult result =
                RunPkm2tacInProcess({"-f", "-d", "out", "m.pkm"}, dir.path());
            std::vector<std::string> left = FilesUnder(out);
            std::erase(left, "filler");
            const bool held = result.err == c.expectedError && result.status == 1 &&
                              ReadBytes(out + "/m-1.tac") == old &&
                              left == std::vector<std::string>{"m-1.tac"};
            if (!held) {
                std::fprintf(stderr, "stderr: %s, status %d, %zu files left\n", result.err.c_str(),
                             result.status, left.size());
            }
            return held ? 0 : 1;
        });
        if (verdict == kCannotMount) {
            GTEST_SKIP() << "mounting a tmpfs is not permitted here";
        }
        EXPECT_EQ(verdict, 0);
    }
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

TEST(Pkm2tacFaults, AnInterruptedBatchLeavesEachFileOldOrNew) {
    const TempDir dir;
    constexpr int kMatches = 150;
    std::vector<std::string> args = {"--force", "--quiet", "--directory", "out"};
    for (int i = 0; i < kMatches; ++i) {
        const std::string name = "m" + std::to_string(i) + ".pkm";
        WriteBytes(dir / name, MatchOf(BlocksInARow({BlockOf(1), BlockOf(2)})));
        args.push_back(name);
    }
    fs::create_directory(dir.path() / "out");
    const Bytes old(300, 0x7E);
    for (const int signal : {SIGINT, SIGTERM}) {
        for (const int delayMicroseconds : {1000, 5000, 20000, 60000}) {
            SCOPED_TRACE("signal " + std::to_string(signal) + " after " +
                         std::to_string(delayMicroseconds) + " us");
            for (int i = 0; i < kMatches; ++i) {
                for (const int k : {1, 2}) {
                    WriteBytes(
                        dir / ("out/m" + std::to_string(i) + "-" + std::to_string(k) + ".tac"),
                        old);
                }
            }
            const pid_t child = ::fork();
            if (child == 0) {
                ::chdir(dir.path().c_str());
                std::vector<char*> argv = {const_cast<char*>("pkm2tac")};
                for (std::string& arg : args) {
                    argv.push_back(arg.data());
                }
                argv.push_back(nullptr);
                ::execv(PKM2TAC_PATH, argv.data());
                std::_Exit(127);
            }
            ::usleep(static_cast<useconds_t>(delayMicroseconds));
            ::kill(child, signal);
            int status = 0;
            ::waitpid(child, &status, 0);
            for (int i = 0; i < kMatches; ++i) {
                for (const int k : {1, 2}) {
                    const std::string stem = "m" + std::to_string(i) + "-" + std::to_string(k);
                    const Bytes left = ReadBytes(dir / ("out/" + stem + ".tac"));
                    const Bytes fresh = TacticFileImage(EncodeTacticName(stem),
                                                        BlockOf(static_cast<std::uint8_t>(k)));
                    EXPECT_TRUE(left == old || left == fresh) << stem;
                }
            }
            EXPECT_EQ(FilesUnder(dir.path() / "out").size(), 2U * kMatches);
        }
    }
}

}  // namespace

}  // namespace velloquin
