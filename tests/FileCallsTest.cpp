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
#include <string_view>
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
// attribute that no listing shows, kept here by inode; Samba's user.DOSATTRIB likewise.
std::map<std::pair<ino_t, std::string>, std::vector<char>> g_windowsAttributes;
constexpr const char* kNtfsAttributes = "system.ntfs_attrib_be";
constexpr const char* kSambaAttributes = "user.DOSATTRIB";
// The attribute made read-only at the first flush, where not empty, and the file it is set on.
std::string g_readOnlyDuringSave;
ino_t g_oldFile = 0;

ino_t inodeOf(int fd) {
    struct stat status {};
    ::fstat(fd, &status);
    return status.st_ino;
}

ssize_t windowsGetAttribute(int fd, const char* name, void* value, std::size_t size) {
    const auto found = g_windowsAttributes.find({inodeOf(fd), name});
    if (found == g_windowsAttributes.end()) {
        return failWith(ENODATA);
    }
    if (size < found->second.size()) {
        return failWith(ERANGE);
    }
    std::copy(found->second.begin(), found->second.end(), static_cast<char*>(value));
    return static_cast<ssize_t>(found->second.size());
}

int windowsSetAttribute(int fd, const char* name, const void* value, std::size_t size) {
    if (std::string(name) != kNtfsAttributes || size != 4) {
        return failWith(ENOTSUP);
    }
    const auto* const bytes = static_cast<const char*>(value);
    g_windowsAttributes[{inodeOf(fd), name}].assign(bytes, bytes + size);
    return 0;
}

// The player sets the read-only attribute in Windows' Explorer while the save flushes.
int flushWhileMadeReadOnly(int fd) {
    if (!g_readOnlyDuringSave.empty()) {
        std::vector<char>& value = g_windowsAttributes[{g_oldFile, g_readOnlyDuringSave}];
        if (g_readOnlyDuringSave == kSambaAttributes) {
            value = {'0', 'x', '2', '1', '\0'};
        } else {
            value[3] = static_cast<char>(value[3] | 0x01);
        }
        g_readOnlyDuringSave.clear();
    }
    return ::fsync(fd);
}

// A dual-boot player's game folder (NTFS through ntfs-3g), or a Linux folder a Windows machine
// shares through Samba: a replaced file keeps its hidden and system attributes, and one with the
// read-only attribute, also one given it during the save, is not replaced, as on Windows.
TEST(SaveFileCalls, WindowsAttributesAreKeptAndReadOnlyIsRespected) {
    const struct {
        const char* what;
        const char* attribute;
        std::vector<char> value;  // ntfs-3g: 0x01 read-only, 0x02 hidden, 0x04 system, 0x20 archive
        bool readOnlyDuringSave;
        const char* message;
    } cases[] = {
        {"hidden and system", kNtfsAttributes, {0, 0, 0, 0x06}, false, ""},
        {"archive", kNtfsAttributes, {0, 0, 0, 0x20}, false, ""},
        {"read-only", kNtfsAttributes, {0, 0, 0, 0x21}, false, "File access denied"},
        {"made read-only during the save",
         kNtfsAttributes,
         {0, 0, 0, 0x20},
         true,
         "File access denied"},
        {"Samba: archive", kSambaAttributes, {'0', 'x', '2', '0', '\0'}, false, ""},
        {"Samba: read-only",
         kSambaAttributes,
         {'0', 'x', '2', '1', '\0', 4, 0},
         false,
         "File access denied"},
        {"Samba: made read-only during the save",
         kSambaAttributes,
         {'0', 'x', '2', '0', '\0'},
         true,
         "File access denied"},
    };
    const struct {
        const char* what;
        bool linuxCalls;
    } ways[] = {{"with Linux's calls", true}, {"as ntfs-3g: no unnamed files, no exchange", false}};
    for (const auto& way : ways) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(way.what) + ", " + c.what);
            const TempDir dir;
            const std::string path = dir / "Press.tac";
            const Bytes old(300, 0x7E);
            WriteBytes(path, old);
            g_windowsAttributes.clear();
            struct stat before {};
            ::stat(path.c_str(), &before);
            g_oldFile = before.st_ino;
            g_windowsAttributes[{before.st_ino, c.attribute}] = c.value;
            g_readOnlyDuringSave = c.readOnlyDuringSave ? c.attribute : "";
            std::string error;
            {
                const StagedCalls staged;
                FileCalls::Table& calls = FileCalls::Calls();
                if (!way.linuxCalls) {
                    calls.openUnnamed = [](int, mode_t) { return failWith(EOPNOTSUPP); };
                    calls.exchange = [](int, const char*, const char*) { return failWith(EINVAL); };
                }
                calls.listAttributes = [](int, char*, std::size_t) -> ssize_t { return 0; };
                calls.getAttribute = windowsGetAttribute;
                calls.setAttribute = windowsSetAttribute;
                calls.fsync = flushWhileMadeReadOnly;
                error = SaveError(BlockOf(1), path);
            }
            EXPECT_EQ(error, c.message);
            EXPECT_EQ(ContentOf(path), error.empty() ? ImageFor("Press", BlockOf(1)) : old);
            EXPECT_EQ(dir.entries(), std::vector<std::string>{"Press.tac"});
            struct stat after {};
            ::stat(path.c_str(), &after);
            if (std::string_view(c.attribute) == kNtfsAttributes) {
                const auto kept = g_windowsAttributes.find({after.st_ino, c.attribute});
                ASSERT_NE(kept, g_windowsAttributes.end());
                EXPECT_EQ(kept->second[3], c.readOnlyDuringSave ? c.value[3] | 0x01 : c.value[3]);
            }
        }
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
