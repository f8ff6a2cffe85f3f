#pragma once

// The system calls of the POSIX save, of the match reading and of the folder reading, through
// one table, so that a test can replace any row in process and put the table back afterwards;
// scripts/lint fails on a call in those files that has a row here and is made around it. One
// table for the process: the save is not meant to run on two threads while a test changes it.
//
// The POSIX rows start as the system's own functions. The rows after them are the calls the save
// makes beyond POSIX, where the system offers them: unnamed files, renames that never replace or
// that swap two names, space reserved ahead, extended attributes, the append-only and immutable
// flags of folders. They start as the answers of a system that lacks each of them
// (FileCallsPlainPosix.cpp), so that the save takes its plain POSIX way; on Linux, Calls() fills
// them with Linux's calls (FileCallsLinux.cpp), and a test puts the plain answers back with
// AnswerAsPlainPosix to run the save as other POSIX systems do.
//
// Each returns what the system call returns and sets errno as it does.

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <cstdio>

namespace velloquin::FileCalls {

// What a POSIX system without the calls beyond POSIX answers for each of them.
namespace PlainPosix {
int openUnnamed(int folder, mode_t mode);
int nameUnnamed(int fd, int folder, const char* name);
int renameWithoutReplacing(int folder, const char* from, const char* to);
int exchange(int folder, const char* a, const char* b);
bool folderKeepsItsNames(int folder);
int reserveSpace(int fd, off_t size);
ssize_t listAttributes(int fd, char* names, std::size_t size);
ssize_t getAttribute(int fd, const char* name, void* value, std::size_t size);
int setAttribute(int fd, const char* name, const void* value, std::size_t size);
int removeAttribute(int fd, const char* name);
}  // namespace PlainPosix

struct Table {
    decltype(&::open) open = ::open;
    decltype(&::openat) openat = ::openat;
    decltype(&::close) close = ::close;
    decltype(&::read) read = ::read;
    decltype(&::write) write = ::write;
    decltype(&::fsync) fsync = ::fsync;
    decltype(&::ftruncate) ftruncate = ::ftruncate;
    decltype(&::stat) stat = ::stat;
    decltype(&::lstat) lstat = ::lstat;
    decltype(&::fstat) fstat = ::fstat;
    decltype(&::fstatat) fstatat = ::fstatat;
    decltype(&::fstatvfs) fstatvfs = ::fstatvfs;
    decltype(&::faccessat) faccessat = ::faccessat;
    decltype(&::readlinkat) readlinkat = ::readlinkat;
    decltype(&::renameat) renameat = ::renameat;
    decltype(&::linkat) linkat = ::linkat;
    decltype(&::unlinkat) unlinkat = ::unlinkat;
    decltype(&::fchmod) fchmod = ::fchmod;
    decltype(&::fchown) fchown = ::fchown;
    decltype(&::flock) flock = ::flock;
    decltype(&::opendir) opendir = ::opendir;
    decltype(&::fdopendir) fdopendir = ::fdopendir;
    decltype(&::readdir) readdir = ::readdir;
    decltype(&::dirfd) dirfd = ::dirfd;
    decltype(&::closedir) closedir = ::closedir;
    decltype(&::geteuid) geteuid = ::geteuid;
    decltype(&::umask) umask = ::umask;
    decltype(&::getrlimit) getrlimit = ::getrlimit;
    decltype(&::pthread_sigmask) pthread_sigmask = ::pthread_sigmask;

    // A new file without a name in the folder, open for writing; -1 with EOPNOTSUPP where the
    // system has none.
    int (*openUnnamed)(int folder, mode_t mode) = PlainPosix::openUnnamed;

    // Gives the unnamed file fd a name in the folder; fails with EEXIST when the name is taken.
    int (*nameUnnamed)(int fd, int folder, const char* name) = PlainPosix::nameUnnamed;

    // Renames within the folder unless `to` exists (EEXIST); EINVAL where no such rename exists.
    int (*renameWithoutReplacing)(int folder, const char* from,
                                  const char* to) = PlainPosix::renameWithoutReplacing;

    // Swaps the files of two names within the folder in one step; EINVAL where no such rename
    // exists.
    int (*exchange)(int folder, const char* a, const char* b) = PlainPosix::exchange;

    // Whether the folder's names are fixed (the folder is append-only or immutable), so that no
    // name in it may be removed or replaced; false where the system cannot tell.
    bool (*folderKeepsItsNames)(int folder) = PlainPosix::folderKeepsItsNames;

    // Reserves disk space for size bytes of fd without changing its size; EOPNOTSUPP where the
    // system cannot.
    int (*reserveSpace)(int fd, off_t size) = PlainPosix::reserveSpace;

    // The extended attributes of fd, as the Linux calls of the same names have them; ENOTSUP
    // where the system has none.
    ssize_t (*listAttributes)(int fd, char* names, std::size_t size) = PlainPosix::listAttributes;
    ssize_t (*getAttribute)(int fd, const char* name, void* value,
                            std::size_t size) = PlainPosix::getAttribute;
    int (*setAttribute)(int fd, const char* name, const void* value,
                        std::size_t size) = PlainPosix::setAttribute;
    int (*removeAttribute)(int fd, const char* name) = PlainPosix::removeAttribute;
};

// The table the save, the match reading and the folder reading use.
Table& Calls();

// Sets the rows beyond POSIX of table to a plain POSIX system's answers, leaving the others.
void AnswerAsPlainPosix(Table& table);

}  // namespace velloquin::FileCalls
