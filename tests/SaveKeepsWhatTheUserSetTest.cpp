// Replacing a tactic file keeps what the user set on it: its protection, its owner and group,
// its permission bits, its ACL and extended attributes, its other names. Callers that
// permission bits stop are real unprivileged processes (see Unprivileged.h).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "MatchBuilder.h"
#include "SaveFixtures.h"
#include "TempDir.h"
#include "Unprivileged.h"

namespace velloquin {

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// The checks compare whole contents with this, so a refused save that touched even one byte would
// show.
const Bytes kOld(700, 0x7E);

// The message of a save run by the unprivileged caller, "" when it succeeded.
std::string SaveErrorAsUnprivileged(const std::string& chosen) {
    // The save has to run inside the lambda. Called outside it, the save would act as the test's
    // own user, and for root the permission bits staged here would not refuse anything.
    return OutputAsUnprivileged([&] { return SaveError(BlockOf(0x44), chosen); });
}

struct stat StatusOf(const std::string& path) {
    // Zeroed first, because a failed lstat only records a failure and the struct is still
    // returned.
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status;
}

// Every extended attribute of a file (ACLs included) with its value.
std::map<std::string, std::string> AttributesOf(const std::string& path) {
    std::map<std::string, std::string> attributes;
    std::vector<char> names(4096);
    const ssize_t size = ::llistxattr(path.c_str(), names.data(), names.size());
    // The names lie back to back, each ended by a NUL. For "user.a" and "user.bc" the size is 15
    // and at goes 0, 7, 15, then stops. An error gives -1, which must be caught before the cast
    // turns it into a huge length; the map then stays empty.
    for (std::size_t at = 0; size > 0 && at < static_cast<std::size_t>(size);) {
        const std::string name(names.data() + at);
        at += name.size() + 1;
        std::vector<char> value(4096);
        const ssize_t length = ::lgetxattr(path.c_str(), name.c_str(), value.data(), value.size());
        // An attribute whose value can't be read keeps its name in the map, with an empty value.
        attributes[name] =
            std::string(value.data(), static_cast<std::size_t>(std::max<ssize_t>(length, 0)));
    }
    return attributes;
}

// An access ACL in the kernel's xattr form: the owner's, the owning group's, the other users'
// entries with the file's mode, plus a named user and a mask.
std::string AccessAcl(mode_t mode, uid_t namedUser) {
    std::string acl;
    const auto append32 = [&](std::uint32_t value) {
        acl.append(reinterpret_cast<const char*>(&value), 4);
    };
    // Each entry takes 8 bytes, so the five below and the 4-byte version make 44. The kernel
    // refuses an ACL whose entries are not in ascending tag order.
    const auto entry = [&](std::uint16_t tag, std::uint16_t permissions, std::uint32_t id) {
        acl.append(reinterpret_cast<const char*>(&tag), 2);
        acl.append(reinterpret_cast<const char*>(&permissions), 2);
        append32(id);
    };
    append32(2);                        // version
    // Mode 0640 gives the owner 6, the owning group and the mask 4, and the others 0. Entries that
    // name no one carry the id ~0U.
    entry(0x01, (mode >> 6) & 7, ~0U);  // owner
    entry(0x02, 4, namedUser);          // named user: read
    entry(0x04, (mode >> 3) & 7, ~0U);  // owning group
    // Once an ACL has a mask, the group bits of st_mode show the mask. Taking it from the same
    // bits keeps the file's visible mode equal to the mode passed in.
    entry(0x10, (mode >> 3) & 7, ~0U);  // mask
    entry(0x20, mode & 7, ~0U);         // other
    return acl;
}

// A folder and an old tactic file in it, both the unprivileged caller's.
struct OldTactic {
    // These three are initialised in the order declared, each from the one before, so they must
    // not be reordered.
    TempDir dir;
    std::string folder = dir / "folder";
    std::string path = folder + "/Press.tac";

    OldTactic() {
        fs::create_directory(folder);
        // Creation is subject to the umask, so the mode is set explicitly afterwards; the cases
        // count on exactly 0644.
        WriteBytes(path, kOld);
        ::chmod(path.c_str(), 0644);
        GiveToUnprivileged(folder);
        GiveToUnprivileged(path);
    }
    [[nodiscard]] std::vector<std::string> left() const { return FilesUnder(folder); }
};

TEST(SaveKeepsWhatTheUserSet, AnUnprivilegedCallerMeetsEachKindOfDestination) {
    const struct {
        const char* what;
        void (*prepare)(const OldTactic& old);
        std::string error;
        bool replaced;
        // 0 means the mode found just before the save, for the case that stages a different mode
        // as root than as a user.
        mode_t mode;
        std::vector<std::string> left;
    } cases[] = {
        {"a file its owner made read-only",
         [](const OldTactic& old) { ::chmod(old.path.c_str(), 0444); },
         "File access denied",
         false,
         0444,
         {"Press.tac"}},
        {"someone else's file the caller may not write",
         [](const OldTactic& old) {
             // Root leaves the mode at 0644, so the caller, now neither owner nor group, may only
             // read. The folder is opened to everyone below, so that the refusal comes from the
             // file and not from the folder.
             if (RunningAsRoot()) {
                 ::chown(old.path.c_str(), kOtherThrowawayId, kOtherThrowawayId);
             } else {
                 ::chmod(old.path.c_str(), 0400);  // the closest a user alone can stage
             }
             ::chmod(old.folder.c_str(), 0777);
         },
         "File access denied",
         false,
         0,
         {"Press.tac"}},
        {"a writable file in a folder that forbids new files",
         [](const OldTactic& old) { ::chmod(old.folder.c_str(), 0555); },
         "",
         true,
         0644,
         {"Press.tac"}},
        {"someone else's file the caller may write, in a shared sticky folder: in place",
         [](const OldTactic& old) {
             ::chmod(old.path.c_str(), 0666);
             // In a sticky folder only the owner of the file or of the folder, or root, may rename
             // over a file. Both are therefore given away, which leaves writing into the existing
             // file. Without root both stay the caller's.
             if (RunningAsRoot()) {
                 ::chown(old.path.c_str(), kOtherThrowawayId, kOtherThrowawayId);
                 ::chown(old.folder.c_str(), kOtherThrowawayId, kOtherThrowawayId);
             }
             ::chmod(old.folder.c_str(), 01777);
         },
         "",
         true,
         0666,
         {"Press.tac"}},
        {"a file with a second name",
         [](const OldTactic& old) {
             ::link(old.path.c_str(), (old.folder + "/Second.tac").c_str());
         },
         "File has other hard links, not replaced",
         false,
         0644,
         {"Press.tac", "Second.tac"}},
        {"a setuid and setgid file",
         [](const OldTactic& old) { ::chmod(old.path.c_str(), 06750); },
         "",
         true,
         0750,
         {"Press.tac"}},
        {"a plain file of mode 0604",
         [](const OldTactic& old) { ::chmod(old.path.c_str(), 0604); },
         "",
         true,
         0604,
         {"Press.tac"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const OldTactic old;
        c.prepare(old);
        // Taken after the staging, so that an owner changed by prepare is the one the save must
        // keep.
        const struct stat before = StatusOf(old.path);
        EXPECT_EQ(SaveErrorAsUnprivileged(old.path), c.error);
        ::chmod(old.folder.c_str(), 0755);
        const struct stat after = StatusOf(old.path);
        EXPECT_EQ(ReadBytes(old.path), c.replaced ? ImageFor("Press", BlockOf(0x44)) : kOld);
        // The mask 07777 includes the setuid and setgid bits: the file staged as 06750 must end as
        // 0750, without them.
        EXPECT_EQ(after.st_mode & 07777, c.mode == 0 ? before.st_mode & 07777 : c.mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        // The count stays 2 for the file with a second name, so a refused save must not have split
        // the two names apart.
        EXPECT_EQ(after.st_nlink, before.st_nlink);
        EXPECT_EQ(old.left(), c.left);
        for (const std::string& name : c.left) {
            if (name != "Press.tac") {
                EXPECT_EQ(ReadBytes(old.folder + "/" + name), ReadBytes(old.path)) << name;
            }
        }
    }
}

TEST(SaveKeepsWhatTheUserSet, TheAclAndExtendedAttributesStayAndNoneIsInherited) {
    const OldTactic old;
    const std::string acl = AccessAcl(0640, kOtherThrowawayId);
    // Setting this ACL also turns the file's mode from 0644 into 0640, which is checked after the
    // save.
    if (::setxattr(old.path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0 ||
        ::setxattr(old.path.c_str(), "user.velloquin.note", "kept", 4, 0) != 0) {
        GTEST_SKIP() << "the file system under " << old.folder
                     << " refuses ACLs or user attributes: " << std::strerror(errno);
    }
    // A default ACL on the folder, which a new file would inherit and the old one lacks.
    const std::string folderAcl = AccessAcl(0777, kOtherThrowawayId);
    // Set only once the old file exists, since a default ACL affects just the files created later.
    ASSERT_EQ(::setxattr(old.folder.c_str(), "system.posix_acl_default", folderAcl.data(),
                         folderAcl.size(), 0),
              0);
    const std::string plain = old.folder + "/Plain.tac";
    // Created under the default ACL, this file inherits one. It is stripped before the mode is
    // set, because chmod on a file with an ACL would change the mask instead of the owning group's
    // entry.
    WriteBytes(plain, kOld);
    ::removexattr(plain.c_str(), "system.posix_acl_access");
    ::chmod(plain.c_str(), 0644);
    GiveToUnprivileged(plain);
    const auto before = AttributesOf(old.path);
    // AttributesOf returns an empty map on failure, and two empty maps would compare equal below.
    ASSERT_EQ(before.count("system.posix_acl_access"), 1U);

    EXPECT_EQ(SaveErrorAsUnprivileged(old.path), "");
    EXPECT_EQ(SaveErrorAsUnprivileged(plain), "");

    EXPECT_EQ(ReadBytes(old.path), ImageFor("Press", BlockOf(0x44)));
    EXPECT_EQ(AttributesOf(old.path), before);
    EXPECT_EQ(StatusOf(old.path).st_mode & 07777, 0640U);
    EXPECT_EQ(ReadBytes(plain), ImageFor("Plain", BlockOf(0x44)));
    // The replacement is made in a folder with a default ACL, so an inherited one would appear
    // here.
    EXPECT_TRUE(AttributesOf(plain).empty());
    EXPECT_EQ(StatusOf(plain).st_mode & 07777, 0644U);
    EXPECT_EQ(old.left(), (std::vector<std::string>{"Plain.tac", "Press.tac"}));
}

TEST(SaveKeepsWhatTheUserSet, RootReplacingSomeoneElsesFileKeepsItTheirs) {
    if (!RunningAsRoot()) {
        GTEST_SKIP() << "a file owned by someone else can only be staged by root";
    }
    const OldTactic old;
    ::chown(old.path.c_str(), kThrowawayId, kOtherThrowawayId);
    ::chmod(old.path.c_str(), 06755);
    // Called directly, so the save runs as root. The setuid and setgid bits were set after the
    // chown, because Linux clears them on an executable file when its owner changes.
    EXPECT_EQ(SaveError(BlockOf(0x44), old.path), "");
    const struct stat after = StatusOf(old.path);
    EXPECT_EQ(ReadBytes(old.path), ImageFor("Press", BlockOf(0x44)));
    EXPECT_EQ(after.st_uid, kThrowawayId);
    EXPECT_EQ(after.st_gid, kOtherThrowawayId);
    // The owner and group survive, but 06755 comes back as 0755: the new content does not get the
    // old file's setuid and setgid bits.
    EXPECT_EQ(after.st_mode & 07777, 0755U);
    EXPECT_EQ(old.left(), std::vector<std::string>{"Press.tac"});
}

}  // namespace

}  // namespace velloquin
