/*
 * Supplies Linux's own calls for the rows of the table beyond POSIX. Calls() builds the one table
 * on first use and hands out a reference, so a replaced row stays replaced for later callers. An
 * unnamed file goes through two rows in order: openUnnamed creates it, then nameUnnamed links it
 * into the folder.
 */
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "FileCalls.h"

namespace velloquin::FileCalls {

namespace {

int openUnnamed(int folder, mode_t mode) {
    // Naming the file later needs /proc, or root's CAP_DAC_READ_SEARCH for AT_EMPTY_PATH.
    if (::access("/proc/self/fd", F_OK) != 0 && ::geteuid() != 0) {
        // The same answer as the plain POSIX row, so the caller sees a system without unnamed
        // files.
        errno = EOPNOTSUPP;
        return -1;
    }
    // O_EXCL must stay out: with O_TMPFILE it forbids linking the file later.
    return ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
}

// Linking through the descriptor itself needs CAP_DAC_READ_SEARCH; everyone else goes through
// its /proc entry.
int nameUnnamed(int fd, int folder, const char* name) {
    if (::linkat(fd, "", folder, name, AT_EMPTY_PATH) == 0) {
        return 0;
    }
    // ENOENT is how the kernel refuses a caller without the capability; other errors, such as
    // EEXIST for a taken name, are final.
    if (errno != ENOENT && errno != EPERM) {
        return -1;
    }
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    // The /proc entry is a symbolic link, so without AT_SYMLINK_FOLLOW the call would try to link
    // the entry itself.
    return ::linkat(AT_FDCWD, self.c_str(), folder, name, AT_SYMLINK_FOLLOW);
}

int renameWithoutReplacing(int folder, const char* from, const char* to) {
    return ::renameat2(folder, from, folder, to, RENAME_NOREPLACE);
}

int exchange(int folder, const char* a, const char* b) {
    return ::renameat2(folder, a, folder, b, RENAME_EXCHANGE);
}

// The flags most Linux file systems keep (ext4, XFS, Btrfs, F2FS); others refuse the request.
bool folderKeepsItsNames(int folder) {
    int flags = 0;
    return ::ioctl(folder, FS_IOC_GETFLAGS, &flags) == 0 &&
           (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0;
}

int reserveSpace(int fd, off_t size) {
    return ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size);
}

ssize_t listAttributes(int fd, char* names, std::size_t size) {
    return ::flistxattr(fd, names, size);
}

ssize_t getAttribute(int fd, const char* name, void* value, std::size_t size) {
    return ::fgetxattr(fd, name, value, size);
}

int setAttribute(int fd, const char* name, const void* value, std::size_t size) {
    // Flags of 0 create the attribute or replace its value.
    return ::fsetxattr(fd, name, value, size, 0);
}

int removeAttribute(int fd, const char* name) {
    return ::fremovexattr(fd, name);
}

}  // namespace

Table& Calls() {
    // Rows not named here keep the defaults from Table.
    static Table table{
        .openUnnamed = openUnnamed,
        .nameUnnamed = nameUnnamed,
        .renameWithoutReplacing = renameWithoutReplacing,
        .exchange = exchange,
        .folderKeepsItsNames = folderKeepsItsNames,
        .reserveSpace = reserveSpace,
        .listAttributes = listAttributes,
        .getAttribute = getAttribute,
        .setAttribute = setAttribute,
        .removeAttribute = removeAttribute,
    };
    return table;
}

}  // namespace velloquin::FileCalls
