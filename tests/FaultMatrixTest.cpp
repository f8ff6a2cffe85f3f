// Faults from the world outside the program under a save: full, read-only and size-limited
// file systems, destinations that are no regular file, folders that vanish, long paths. Each must
// end in a clear message, with nothing lost and no temporary file left behind. (Odd files offered
// as matches are the scan's tests.)

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "AtomicFile.h"
#include "MatchBuilder.h"
#include "MountNamespace.h"
#include "SaveFixtures.h"
#include "TempDir.h"
#include "Unprivileged.h"
#include "velloquin/ErrorText.h"
#include "velloquin/TacticFile.h"

namespace velloquin {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Mounts a small tmpfs at folder, holding an old tactic file; then damage() spoils the file
// system and a save over the old file must fail with message, leaving the old file (its bytes
// and its mode) and nothing else. Returns 0 when all of that held, kCannotMount when not
// allowed, 1 otherwise, having said on standard error what did not hold: the mount lives in the
// child that InPrivateMountNamespace runs it in, so the test sees only the status.
int SaveOntoDamagedTmpfs(const std::string& folder, const char* options,
                         const std::function<void()>& damage, const std::string& message) {
    return InPrivateMountNamespace([&] {
        if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, options) != 0) {
            return kCannotMount;
        }
        const std::string old = folder + "/Press.tac";
        const Bytes oldBytes(300, 0x7E);
        WriteBytes(old, oldBytes);
        ::chmod(old.c_str(), 0640);
        damage();
        const std::string error = SaveError(TacticBlock{}, old);
        std::string wrong;
        if (error != message) {
            wrong += "the save failed with \"" + error + "\", not \"" + message + "\"; ";
        }
        if (ReadBytes(old) != oldBytes) {
            wrong += "the old file's bytes changed; ";
        }
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (name != "filler" && name != "Press.tac") {
                wrong += "a stray " + name + "; ";
            }
        }
        struct stat status {};
        if (::stat(old.c_str(), &status) != 0 || (status.st_mode & 07777) != 0640) {
            wrong += "the old file's mode changed; ";
        }
        std::fprintf(stderr, "%s\n", wrong.c_str());
        return wrong.empty() ? 0 : 1;
    });
}

TEST(SaveFaults, FullAndReadOnlyFileSystemsKeepTheOldFile) {
    const struct {
        const char* why;
        void (*damage)(const std::string& folder);
        const char* message;
    } cases[] = {
        {"full",
         [](const std::string& folder) {
             std::ofstream filler(folder + "/filler", std::ios::binary);
             const std::string chunk(4096, 'f');
             while (filler.write(chunk.data(), static_cast<std::streamsize>(chunk.size()))) {
             }
         },
         "Disk full"},
        {"read-only",
         [](const std::string& folder) {
             ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr);
         },
         "File access denied; the disk is read-only"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        TempDir dir;
        const std::string folder = dir.path().string();
        const int result = SaveOntoDamagedTmpfs(
            folder, "size=64k", [&] { c.damage(folder); }, c.message);
        if (result == kCannotMount) {
            GTEST_SKIP() << "mounting a tmpfs is not permitted here";
        }
        EXPECT_EQ(result, 0);
    }
}

// Also where the folder forbids new files, so that the file is written in place: the limit is
// checked first, and the old file is left whole rather than cut at the limit. The caller
// ignores SIGXFSZ as the programs' main functions do, so the write fails instead.
TEST(SaveFaults, AFileSizeLimitIsDiskFullAndKeepsTheOldFile) {
    for (const bool folderForbidsNewFiles : {false, true}) {
        SCOPED_TRACE(folderForbidsNewFiles ? "in place" : "a new file");
        const TempDir dir;
        const std::string folder = dir / "out";
        const std::string path = folder + "/Press.tac";
        std::filesystem::create_directory(folder);
        const Bytes old(300, 0x7E);
        WriteBytes(path, old);
        ::chmod(path.c_str(), 0640);
        GiveToUnprivileged(folder);
        GiveToUnprivileged(path);
        ::chmod(folder.c_str(), folderForbidsNewFiles ? 0555 : 0755);
        const std::string error = OutputAsUnprivileged([&] {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{500, 500};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            return SaveError(TacticBlock{}, path);
        });
        ::chmod(folder.c_str(), 0755);
        EXPECT_EQ(error, "Disk full");
        EXPECT_EQ(ReadBytes(path), old);
        struct stat status {};
        ASSERT_EQ(::stat(path.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0640U);
        EXPECT_EQ(status.st_uid, UnprivilegedUid());
        EXPECT_EQ(FilesUnder(folder), std::vector<std::string>{"Press.tac"});
    }
}

// Only a regular file is ever replaced, named or behind a link, whatever the caller asked for:
// a rename would put a plain file in the place of a device or a FIFO (run as root, of
// /dev/null itself). What no replace may touch is refused as such when the caller keeps
// existing files too.
TEST(SaveFaults, WhatIsNotARegularFileIsNeverReplaced) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "pipe.tac").c_str(), 0644), 0);
    const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = dir / "socket.tac";
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(listening);
    std::filesystem::create_directory(dir.path() / "folder.tac");
    // Links to a device, a FIFO and a folder. Root's device is a null device of the test's own,
    // so that a save that does replace it spares the machine's /dev/null; a user cannot replace
    // that one.
    std::string device = "/dev/null";
    if (RunningAsRoot()) {
        device = dir / "null-device";
        ASSERT_EQ(::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
    }
    std::filesystem::create_symlink(device, dir.path() / "device.tac");
    std::filesystem::create_symlink("pipe.tac", dir.path() / "pipe-link.tac");
    std::filesystem::create_symlink("folder.tac", dir.path() / "folder-link.tac");
    const std::vector<std::string> before = dir.entries();
    for (const char* name : {"pipe.tac", "socket.tac", "folder.tac", "device.tac", "pipe-link.tac",
                             "folder-link.tac"}) {
        for (const ExistingFile existing : {ExistingFile::Replace, ExistingFile::Keep}) {
            SCOPED_TRACE(std::string(name) +
                         (existing == ExistingFile::Keep ? ", keeping" : ", replacing"));
            EXPECT_EQ(SaveError(TacticBlock{}, dir / name, existing), "File access denied");
        }
    }
    EXPECT_TRUE(std::filesystem::is_fifo(dir.path() / "pipe.tac"));
    EXPECT_TRUE(std::filesystem::is_socket(dir.path() / "socket.tac"));
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "folder.tac"));
    EXPECT_TRUE(std::filesystem::is_character_file(device));
    EXPECT_EQ(dir.entries(), before);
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
    EXPECT_EQ(error, "Invalid filename; the folder does not exist");
    EXPECT_TRUE(dir.entries().empty());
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
