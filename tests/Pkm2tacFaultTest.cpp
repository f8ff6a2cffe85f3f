// pkm2tac under faults: odd files offered as matches, odd names, full and read-only file
// systems, destinations that are folders or links, and a batch interrupted by a signal. Each
// ends in the exact message and exit status, with no file lost and no temporary file left.
// Run in process, but under a file-size limit and when killed, which need the real program.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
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
#include "Unprivileged.h"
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

// Also where the folder forbids new files, so that the file is written in place: the limit is
// checked first, and the old file is left whole rather than cut at the limit.
TEST(Pkm2tacFaults, AFileSizeLimitIsDiskFullAndTheOldFileStays) {
    for (const bool folderForbidsNewFiles : {false, true}) {
        SCOPED_TRACE(folderForbidsNewFiles ? "in place" : "a new file");
        const TempDir dir;
        fs::create_directory(dir.path() / "out");
        WriteBytes(dir / "m.pkm", MatchOf(BlocksInARow({BlockOf(1)})));
        const Bytes old(300, 0x7E);
        WriteBytes(dir / "out/m-1.tac", old);
        ::chmod((dir / "out/m-1.tac").c_str(), 0640);
        GiveToUnprivileged(dir / "out");
        GiveToUnprivileged(dir / "out/m-1.tac");
        ::chmod((dir / "out").c_str(), folderForbidsNewFiles ? 0555 : 0755);
        std::vector<std::string> launcher = UnprivilegedLauncher();
        launcher.insert(launcher.end(), {"prlimit", "--fsize=500", "--"});
        const ProgramResult result =
            RunPkm2tacProgram({"--force", "-d", "out", "m.pkm"}, dir.path(), {}, launcher);
        ::chmod((dir / "out").c_str(), 0755);
        EXPECT_EQ(result.err, "pkm2tac: m.pkm: out/m-1.tac: Disk full.\n");
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(ReadBytes(dir / "out/m-1.tac"), old);
        struct stat status {};
        ASSERT_EQ(::stat((dir / "out/m-1.tac").c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0640U);
        EXPECT_EQ(status.st_uid, UnprivilegedUid());
        EXPECT_EQ(FilesUnder(dir.path()), (std::vector<std::string>{"m.pkm", "out/m-1.tac"}));
    }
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

// What no --force may replace is refused as such without it too, rather than sent on to a
// --force that would refuse it.
TEST(Pkm2tacFaults, WhatIsNeverReplacedGivesOneMessageWithForceOrWithout) {
    const TempDir dir;
    WriteBytes(dir / "m.pkm", MatchOf(BlocksInARow({BlockOf(1)})));
    ASSERT_EQ(::mkfifo((dir / "pipe.tac").c_str(), 0644), 0);
    const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = dir / "socket.tac";
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(listening);
    fs::create_directory(dir.path() / "folder.tac");
    // Links to a device, a FIFO and a folder; the device is never written to either way.
    fs::create_symlink("/dev/null", dir.path() / "device.tac");
    fs::create_symlink("pipe.tac", dir.path() / "pipe-link.tac");
    fs::create_symlink("folder.tac", dir.path() / "folder-link.tac");
    const std::vector<std::string> before = FilesUnder(dir.path());
    for (const char* name :
         {"pipe.tac", "socket.tac", "device.tac", "pipe-link.tac", "folder-link.tac"}) {
        for (const char* force : {"-f", "-q"}) {
            SCOPED_TRACE(std::string(name) + " " + force);
            const ProgramResult result =
                RunPkm2tacInProcess({force, "-t1", "-o", name, "m.pkm"}, dir.path());
            EXPECT_EQ(result.err,
                      "pkm2tac: m.pkm: " + std::string(name) + ": File access denied.\n");
            EXPECT_EQ(result.status, 1);
        }
    }
    EXPECT_TRUE(fs::is_fifo(dir.path() / "pipe.tac"));
    EXPECT_TRUE(fs::is_socket(dir.path() / "socket.tac"));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_EQ(FilesUnder(dir.path()), before);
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
