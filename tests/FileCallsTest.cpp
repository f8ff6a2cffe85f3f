// The system calls of the save and of the match reading replaced in process, row by row of the
// table they are made through: a file system without one of the calls beyond POSIX, or one whose
// call fails or is interrupted. Each save must end with the new file whole or, with the message
// the failure names, the old file whole, and nothing else in the folder.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "MatchBuilder.h"
#include "SaveFixtures.h"
#include "StagedCalls.h"
#include "TempDir.h"
#include "velloquin/ErrorText.h"
#include "velloquin/MatchScan.h"
#include "velloquin/TacticFile.h"

namespace velloquin {

namespace {

using Bytes = std::vector<std::uint8_t>;

int failWith(int error) {
    errno = error;
    return -1;
}

// Opens as openat does, but a create fails with error.
template <int error>
int createFails(int folder, const char* name, int flags, ...) {
    if ((flags & O_CREAT) != 0) {
        return failWith(error);
    }
    return ::openat(folder, name, flags);
}

// A file system that answers a create with EEXIST whatever the name.
constexpr auto createsNothing = createFails<EEXIST>;

// NTFS through ntfs-3g replaces a name in two steps, so another save's rename can leave it
// missing for an instant: the old file's first open for writing finds nothing.
bool g_goneOnce = false;
int goneForAnInstant(int folder, const char* name, int flags, ...) {
    if ((flags & O_ACCMODE) == O_WRONLY && (flags & O_CREAT) == 0 && !g_goneOnce) {
        g_goneOnce = true;
        return failWith(ENOENT);
    }
    return ::openat(folder, name, flags);
}

// A file system that reports no free space.
int noSpaceLeft(int fd, struct statvfs* status) noexcept {
    const int result = ::fstatvfs(fd, status);
    status->f_bfree = 0;
    status->f_bavail = 0;
    return result;
}

TEST(SaveFileCalls, EachRowReplacedEndsInTheOldFileOrTheNewOne) {
    const struct {
        const char* why;
        bool replacing;  // an old file is under the name
        void (*stage)(FileCalls::Table& calls);
        const char* message;  // "" where the save succeeds
    } cases[] = {
        {"a full disk refuses the write", true,
         [](FileCalls::Table& calls) {
             calls.write = [](int, const void*, std::size_t) -> ssize_t {
                 return failWith(ENOSPC);
             };
         },
         "Disk full"},
        {"a write that writes nothing is a full disk too", true,
         [](FileCalls::Table& calls) {
             calls.write = [](int, const void*, std::size_t) -> ssize_t { return 0; };
         },
         "Disk full"},
        {"the flush fails", true,
         [](FileCalls::Table& calls) { calls.fsync = [](int) { return failWith(EIO); }; },
         "I/O error 5; the disk reported a failure"},
        {"no unnamed files: a hidden named file, removed again when the flush fails", true,
         [](FileCalls::Table& calls) {
             calls.openUnnamed = [](int, mode_t) { return failWith(EOPNOTSUPP); };
             calls.fsync = [](int) { return failWith(EIO); };
         },
         "I/O error 5; the disk reported a failure"},
        {"no unnamed files: close reports the failed write-back", true,
         [](FileCalls::Table& calls) {
             calls.openUnnamed = [](int, mode_t) { return failWith(EOPNOTSUPP); };
             calls.close = [](int fd) {
                 ::close(fd);
                 return failWith(EIO);
             };
         },
         "I/O error 1"},
        {"no exchange of two names: a rename after a check", true,
         [](FileCalls::Table& calls) {
             calls.exchange = [](int, const char*, const char*) { return failWith(EINVAL); };
         },
         ""},
        {"no exchange, and the rename fails", true,
         [](FileCalls::Table& calls) {
             calls.exchange = [](int, const char*, const char*) { return failWith(EINVAL); };
             calls.renameat = [](int, const char*, int, const char*) noexcept {
                 return failWith(EIO);
             };
         },
         "I/O error 5; the disk reported a failure"},
        {"a file system that holds no mode", true,
         [](FileCalls::Table& calls) {
             calls.fchmod = [](int, mode_t) noexcept { return failWith(EPERM); };
         },
         ""},
        {"no unnamed files, no rename without replacing, no hard links: a claimed name", false,
         [](FileCalls::Table& calls) {
             calls.openUnnamed = [](int, mode_t) { return failWith(EOPNOTSUPP); };
             calls.renameWithoutReplacing = [](int, const char*, const char*) {
                 return failWith(EINVAL);
             };
             calls.linkat = [](int, const char*, int, const char*, int) noexcept {
                 return failWith(EPERM);
             };
         },
         ""},
        {"a new file whose flush fails", false,
         [](FileCalls::Table& calls) { calls.fsync = [](int) { return failWith(EIO); }; },
         "I/O error 5; the disk reported a failure"},
        {"a FUSE file system whose program has ended", true,
         [](FileCalls::Table& calls) {
             calls.write = [](int, const void*, std::size_t) -> ssize_t {
                 return failWith(ENOTCONN);
             };
         },
         "I/O error 107; the file system is no longer connected (the program that served it "
         "ended)"},
        // File systems that answer a full disk with another error: what the disk reports
        // tells.
        {"full FAT through FUSE, which denies access", false,
         [](FileCalls::Table& calls) {
             calls.openUnnamed = [](int, mode_t) { return failWith(EOPNOTSUPP); };
             calls.openat = createFails<EACCES>;
             calls.fstatvfs = noSpaceLeft;
         },
         "Disk full"},
        {"full NTFS through ntfs-3g, where every new name exists", true,
         [](FileCalls::Table& calls) {
             calls.openUnnamed = [](int, mode_t) { return failWith(EOPNOTSUPP); };
             calls.openat = createsNothing;
             calls.fstatvfs = noSpaceLeft;
         },
         "Disk full"},
        {"the old file gone for an instant: looked at again", true,
         [](FileCalls::Table& calls) {
             g_goneOnce = false;
             calls.openat = goneForAnInstant;
         },
         ""},
        {"every new name exists, with space left", true,
         [](FileCalls::Table& calls) {
             calls.openUnnamed = [](int, mode_t) { return failWith(EOPNOTSUPP); };
             calls.openat = createsNothing;
         },
         "I/O error 17; the folder takes no new name, as a full NTFS disk answers"},
    };
    for (const auto& row : cases) {
        TempDir dir;
        const std::string path = dir / "Press.tac";
        const Bytes oldBytes(300, 0x7E);
        if (row.replacing) {
            WriteBytes(path, oldBytes);
        }
        std::string error;
        {
            const StagedCalls staged;
            row.stage(FileCalls::Calls());
            error = SaveError(BlockOf(0x44), path);
        }
        EXPECT_EQ(error, row.message) << row.why;
        const std::vector<std::string> left = row.replacing || error.empty()
                                                  ? std::vector<std::string>{"Press.tac"}
                                                  : std::vector<std::string>{};
        EXPECT_EQ(dir.entries(), left) << row.why;
        if (error.empty()) {
            EXPECT_EQ(ContentOf(path), ImageFor("Press", BlockOf(0x44))) << row.why;
        } else if (row.replacing) {
            EXPECT_EQ(ContentOf(path), oldBytes) << row.why;
        }
    }
}

// A row for open (a lambda cannot take its variable arguments).
int openWithNoDescriptorLeft(const char* /*path*/, int /*flags*/, ...) {
    return failWith(EMFILE);
}

// Whether the staged read row below interrupts its next call: every other one is.
bool interruptNext = false;

// NTFS through ntfs-3g as the save sees it: each file's Windows attributes in an extended
// attribute that no listing shows, kept here by inode.
std::map<ino_t, std::array<char, 4>> g_ntfsAttributes;
constexpr const char* kNtfsAttributes = "system.ntfs_attrib_be";

ino_t inodeOf(int fd) {
    struct stat status {};
    ::fstat(fd, &status);
    return status.st_ino;
}

ssize_t ntfsGetAttribute(int fd, const char* name, void* value, std::size_t size) {
    const auto found = g_ntfsAttributes.find(inodeOf(fd));
    if (std::string(name) != kNtfsAttributes || found == g_ntfsAttributes.end()) {
        return failWith(ENODATA);
    }
    if (size < found->second.size()) {
        return failWith(ERANGE);
    }
    std::copy(found->second.begin(), found->second.end(), static_cast<char*>(value));
    return static_cast<ssize_t>(found->second.size());
}

int ntfsSetAttribute(int fd, const char* name, const void* value, std::size_t size) {
    if (std::string(name) != kNtfsAttributes || size != 4) {
        return failWith(ENOTSUP);
    }
    std::copy_n(static_cast<const char*>(value), 4, g_ntfsAttributes[inodeOf(fd)].begin());
    return 0;
}

// A dual-boot player's game folder: a replaced file keeps its hidden and system attributes, and
// one with the read-only attribute is not replaced, as on Windows.
TEST(SaveFileCalls, OnNtfsTheWindowsAttributesAreKeptAndReadOnlyIsRespected) {
    const struct {
        const char* what;
        char attributes;  // the last of the four bytes: 0x01 read-only, 0x02 hidden, 0x04 system
        const char* message;
    } cases[] = {
        {"hidden and system", 0x06, ""},
        {"archive", 0x20, ""},
        {"read-only", 0x21, "File access denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TempDir dir;
        const std::string path = dir / "Press.tac";
        const Bytes old(300, 0x7E);
        WriteBytes(path, old);
        g_ntfsAttributes.clear();
        struct stat before {};
        ::stat(path.c_str(), &before);
        g_ntfsAttributes[before.st_ino] = {0, 0, 0, c.attributes};
        std::string error;
        {
            const StagedCalls staged;
            FileCalls::Table& calls = FileCalls::Calls();
            calls.listAttributes = [](int, char*, std::size_t) -> ssize_t { return 0; };
            calls.getAttribute = ntfsGetAttribute;
            calls.setAttribute = ntfsSetAttribute;
            error = SaveError(BlockOf(1), path);
        }
        EXPECT_EQ(error, c.message);
        struct stat after {};
        ::stat(path.c_str(), &after);
        const auto kept = g_ntfsAttributes.find(after.st_ino);
        ASSERT_NE(kept, g_ntfsAttributes.end());
        EXPECT_EQ(kept->second[3], c.attributes);
        EXPECT_EQ(ContentOf(path), error.empty() ? ImageFor("Press", BlockOf(1)) : old);
    }
}

TEST(MatchFileCalls, AnInterruptedReadIsRetriedAndAFailedOneIsAStreamReadError) {
    TempDir dir;
    const std::string path = dir / "match.pkm";
    WriteBytes(path, MatchOf(BlocksInARow({BlockOf(1), BlockOf(2), BlockOf(3)})));
    const auto scan = [&path] {
        std::vector<int> captured;
        ScanMatch(path, [&](int k) { captured.push_back(k); });
        return captured;
    };
    const std::vector<int> unstaged = scan();
    ASSERT_FALSE(unstaged.empty());

    const struct {
        const char* why;
        void (*stage)(FileCalls::Table& calls);
        std::string message;  // "" where the scan captures what it does unstaged
    } cases[] = {
        {"each read interrupted once before it reads",
         [](FileCalls::Table& calls) {
             interruptNext = true;
             calls.read = [](int fd, void* bytes, std::size_t size) -> ssize_t {
                 if (std::exchange(interruptNext, !interruptNext)) {
                     return failWith(EINTR);
                 }
                 return ::read(fd, bytes, size);
             };
         },
         ""},
        {"the disk fails a read",
         [](FileCalls::Table& calls) {
             calls.read = [](int, void*, std::size_t) -> ssize_t { return failWith(EIO); };
         },
         "Stream read error"},
        {"no descriptor left to open the match with",
         [](FileCalls::Table& calls) { calls.open = openWithNoDescriptorLeft; },
         "Cannot open file " + path},
    };
    for (const auto& row : cases) {
        std::string error;
        std::vector<int> captured;
        {
            const StagedCalls staged;
            row.stage(FileCalls::Calls());
            try {
                captured = scan();
            } catch (const ExtractionError& failure) {
                error = failure.what();
            }
        }
        EXPECT_EQ(error, row.message) << row.why;
        if (row.message.empty()) {
            EXPECT_EQ(captured, unstaged) << row.why;
        }
    }
}

}  // namespace

}  // namespace velloquin
