// Faults from the world outside the program: odd files offered as matches, files that change
// under the scan, full and read-only file systems under a save. Each must end in a clear
// message, with nothing lost and no temporary file left behind.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "AtomicFile.h"
#include "MatchBuilder.h"
#include "MatchScanner.h"
#include "MountNamespace.h"
#include "SaveFixtures.h"
#include "TempDir.h"
#include "velloquin/ErrorText.h"
#include "velloquin/MatchScan.h"
#include "velloquin/TacticFile.h"

namespace velloquin {

namespace {

using Bytes = std::vector<std::uint8_t>;

std::string ScanError(const std::string& path, int* captures = nullptr) {
    try {
        FindTactics(path, [&](const FoundTactic&) {
            if (captures != nullptr) {
                ++*captures;
            }
        });
    } catch (const ExtractionError& error) {
        return error.what();
    }
    return "";
}

// Two tactics, signatures at 100 and 2000, whose blocks hold the filler after C1 06.
const MatchLayout kTwoTactics{4000, {{100, BlockOf(0x55)}, {2000, BlockOf(0x55)}}, 0x55};

TEST(MatchFaults, FilesThatAreNoMatchGiveCannotOpen) {
    TempDir dir;
    std::filesystem::create_symlink(dir / "nowhere.pkm", dir.path() / "dangling.pkm");
    std::filesystem::create_symlink(dir / "loop-b.pkm", dir.path() / "loop-a.pkm");
    std::filesystem::create_symlink(dir / "loop-a.pkm", dir.path() / "loop-b.pkm");
    for (const std::string& path : {std::string("/dev/zero"), std::string("/dev/urandom"),
                                    dir / "dangling.pkm", dir / "loop-a.pkm"}) {
        EXPECT_EQ(ScanError(path), "Cannot open file " + path);
    }
}

TEST(MatchFaults, OddFileNamesScanLikeAnyOther) {
    TempDir dir;
    for (const std::string& name :
         {std::string("with space.pkm"), std::string("quote's \"double\".pkm"),
          std::string("new\nline.pkm"), std::string("not utf-8 \xFF\xFE.pkm"),
          std::string("-starts with a dash.pkm")}) {
        WriteBytes(dir / name, MatchOf(kTwoTactics));
        int captures = 0;
        EXPECT_EQ(ScanError(dir / name, &captures), "") << name;
        EXPECT_EQ(captures, 2) << name;
    }
}

TEST(MatchFaults, AFileChangingUnderTheScanEndsNormallyOrInAReadError) {
    TempDir dir;
    const std::string path = dir / "changing.pkm";
    const Bytes full(3 * kScanBufferSize, 0x00);
    WriteBytes(path, full);
    std::atomic<bool> stop = false;
    std::thread changer([&] {
        // Truncate and regrow, so the scan meets both a shrinking and a growing file.
        while (!stop) {
            std::filesystem::resize_file(path, 1000);
            std::filesystem::resize_file(path, 3 * kScanBufferSize);
        }
    });
    for (int round = 0; round < 200; ++round) {
        const std::string error = ScanError(path);
        EXPECT_TRUE(error.empty() || error == "Stream read error") << error;
    }
    stop = true;
    changer.join();
}

// Mounts a small tmpfs at folder, holding an old tactic file; then damage() spoils the file
// system and a save over the old file must fail with message, leaving the old file and
// nothing else. Returns 0 when all of that held, 1 otherwise, kCannotMount when not allowed.
int SaveOntoDamagedTmpfs(const std::string& folder, const char* options,
                         const std::function<void()>& damage, const std::string& message) {
    return InPrivateMountNamespace([&] {
        if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, options) != 0) {
            return kCannotMount;
        }
        const std::string old = folder + "/Press.tac";
        const Bytes oldBytes(300, 0x7E);
        WriteBytes(old, oldBytes);
        damage();
        const std::string error = SaveError(TacticBlock{}, old);
        std::fprintf(stderr, "error: \"%s\"\n", error.c_str());
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().filename() != "filler") {
                left.push_back(entry.path().filename().string());
            }
        }
        const bool onlyOldLeft = left == std::vector<std::string>{"Press.tac"};
        return error == message && ReadBytes(old) == oldBytes && onlyOldLeft ? 0 : 1;
    });
}

TEST(SaveFaults, AFullFileSystemKeepsTheOldFile) {
    TempDir dir;
    const std::string folder = dir.path().string();
    const int result = SaveOntoDamagedTmpfs(
        folder, "size=64k",
        [&] {
            std::ofstream filler(folder + "/filler", std::ios::binary);
            const std::string chunk(4096, 'f');
            while (filler.write(chunk.data(), static_cast<std::streamsize>(chunk.size()))) {
            }
        },
        "Disk full");
    if (result == kCannotMount) {
        GTEST_SKIP() << "mounting a tmpfs is not permitted here";
    }
    EXPECT_EQ(result, 0);
}

TEST(SaveFaults, AReadOnlyFileSystemKeepsTheOldFile) {
    TempDir dir;
    const std::string folder = dir.path().string();
    const int result = SaveOntoDamagedTmpfs(
        folder, "size=64k",
        [&] { ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr); },
        "File access denied");
    if (result == kCannotMount) {
        GTEST_SKIP() << "mounting a tmpfs is not permitted here";
    }
    EXPECT_EQ(result, 0);
}

TEST(SaveFaults, ADeviceOrAFifoIsNeverReplaced) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "pipe.tac").c_str(), 0644), 0);
    // A device would do as well, but a failing test must not replace one of the machine's.
    std::filesystem::create_symlink("pipe.tac", dir.path() / "link.tac");
    for (const std::string& chosen : {dir / "pipe.tac", dir / "link.tac"}) {
        EXPECT_EQ(SaveError(TacticBlock{}, chosen), "File access denied") << chosen;
    }
    EXPECT_TRUE(std::filesystem::is_fifo(dir.path() / "pipe.tac"));
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"link.tac", "pipe.tac"}));
}

TEST(SaveFaults, AFolderVanishingBetweenDialogAndWriteIsReported) {
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "gone");
    std::string error;
    try {
        SaveTactic(TacticBlock{}, [&] {
            std::filesystem::remove(dir.path() / "gone");
            return std::optional<std::string>(dir / "gone/Attack");
        });
    } catch (const ExtractionError& e) {
        error = e.what();
    }
    EXPECT_EQ(error, "Invalid filename");
    EXPECT_TRUE(dir.entries().empty());
}

TEST(SaveFaults, ATerminationSignalDuringASaveLeavesTheOldFileOrTheNewOne) {
    TempDir dir;
    const std::string path = dir / "big.bin";
    const Bytes old(1000, 0x7E);
    const Bytes fresh(std::size_t{32} << 20, 0x11);
    for (const int delayMicroseconds : {0, 500, 2000, 10000, 50000}) {
        WriteBytes(path, old);
        const pid_t child = ::fork();
        if (child == 0) {
            WriteFileAtomically(path, fresh, ExistingFile::Replace);
            std::_Exit(0);
        }
        ::usleep(static_cast<useconds_t>(delayMicroseconds));
        ::kill(child, SIGTERM);
        int status = 0;
        ::waitpid(child, &status, 0);
        const Bytes left = ReadBytes(path);
        EXPECT_TRUE(left == old || left == fresh) << "after " << delayMicroseconds << " us";
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"big.bin"});
    }
}

// SIGKILL, a crash or a power cut cannot be held back: whatever instant the process dies at,
// the folder must hold the old file or the new one and nothing else.
TEST(SaveFaults, AKilledSaveLeavesTheOldFileOrTheNewOneAndNothingElse) {
    TempDir dir;
    const std::string path = dir / "big.bin";
    const Bytes old(1000, 0x7E);
    const Bytes fresh(std::size_t{16} << 20, 0x11);
    for (const bool keep : {false, true}) {
        for (const int delayMicroseconds : {0, 200, 1000, 3000, 10000, 30000}) {
            SCOPED_TRACE((keep ? "new file, after " : "replacing, after ") +
                         std::to_string(delayMicroseconds) + " us");
            std::filesystem::remove(path);
            if (!keep) {
                WriteBytes(path, old);
            }
            const pid_t child = ::fork();
            if (child == 0) {
                WriteFileAtomically(path, fresh, keep ? ExistingFile::Keep : ExistingFile::Replace);
                std::_Exit(0);
            }
            ::usleep(static_cast<useconds_t>(delayMicroseconds));
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
            std::vector<std::string> left = dir.entries();
#ifdef VELLOQUIN_PLAIN_POSIX
            // Without unnamed files the new content has a name of its own until the rename,
            // and a killed process leaves it behind.
            std::erase_if(left,
                          [](const std::string& name) { return name.starts_with(".velloquin-"); });
#endif
            if (keep && left.empty()) {
                continue;
            }
            EXPECT_EQ(left, std::vector<std::string>{"big.bin"});
            const Bytes now = ReadBytes(path);
            EXPECT_TRUE(now == (keep ? fresh : old) || now == fresh);
        }
    }
}

// The save works inside the destination's folder, so a destination whose own path is just
// within PATH_MAX can be written however long the names it uses on the way are.
TEST(SaveFaults, APathJustWithinPathMaxIsSaved) {
    TempDir dir;
    // A short name in a deep folder: a temporary name beside it would pass PATH_MAX.
    const std::string name = "a.tac";
    const std::size_t folderLength = PATH_MAX - 12 - 1 - name.size();
    std::string path = dir.path().string();
    while (folderLength - path.size() > 256) {
        path += "/" + std::string(200, 'd');
        ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
    }
    path += "/" + std::string(folderLength - path.size() - 1, 'e');
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
    const std::string destination = path + "/" + name;
    ASSERT_EQ(destination.size(), std::size_t{PATH_MAX} - 12);
    EXPECT_EQ(SaveError(TacticBlock{}, destination), "");
    struct stat status {};
    EXPECT_EQ(::stat(destination.c_str(), &status), 0);
    EXPECT_EQ(status.st_size, static_cast<off_t>(932 + 2 * (name.size() - 4)));
}

}  // namespace

}  // namespace velloquin
