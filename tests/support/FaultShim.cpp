// A library that pkm2tac is started with (LD_PRELOAD) to meet faults that a test cannot stage
// with real files: file systems without RENAME_NOREPLACE, hard links or O_TMPFILE, a failing
// fsync or close, short writes, memory running out. VELLOQUIN_FAULTS lists them, comma
// separated:
//
//   renameat2=ERRNO  link=ERRNO  tmpfile=ERRNO  fsync=ERRNO  close=ERRNO  write=ERRNO
//   write=short      (a regular file takes at most 7 bytes per write)
//   new=BYTES        (operator new throws std::bad_alloc for BYTES or more)
//   rename-on-fsync=FROM>TO  (the first fsync of a written file renames FROM to TO first, as
//                             if another program moved a folder during the save)
//   slow-read=MS     (each read of a regular file opened for reading only waits MS
//                     milliseconds first, as on a slow disk: a long run made to order)
//   modes-to=PATH    (each write to a regular file appends the file's permission bits, in
//                     octal, as a line to PATH: what others may read while it is written)
//   fchmod=ERRNO     (as a file system that cannot hold a mode)
//   open-replaced-to=PATH  (each rename that replaces a file this process holds open appends
//                           the name replaced as a line to PATH: FUSE file systems keep such a
//                           file as a visible .fuse_hidden… file until it is closed)
//
// ERRNO is a name such as EIO. fsync, close and write faults touch only regular files opened
// for writing other than standard input, output and error.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

namespace {

constexpr int kShortWrite = -1;
constexpr std::size_t kShortWriteBytes = 7;

// The value given for call in VELLOQUIN_FAULTS, "" when there is none. A view into the
// environment: operator new asks too, so nothing here may allocate.
std::string_view faultValue(std::string_view call) {
    const char* faults = std::getenv("VELLOQUIN_FAULTS");
    if (faults == nullptr) {
        return {};
    }
    const std::string_view list(faults);
    for (std::size_t at = 0; at < list.size();) {
        const std::size_t end = std::min(list.find(',', at), list.size());
        const std::string_view item = list.substr(at, end - at);
        if (item.size() > call.size() && item.starts_with(call) && item[call.size()] == '=') {
            return item.substr(call.size() + 1);
        }
        at = end + 1;
    }
    return {};
}

// The error number to fail call with, kShortWrite, or 0 for none.
int faultFor(const char* call) {
    const std::string_view value = faultValue(call);
    const struct {
        const char* name;
        int number;
    } kNames[] = {{"EINVAL", EINVAL}, {"EPERM", EPERM},   {"EOPNOTSUPP", EOPNOTSUPP}, {"EIO", EIO},
                  {"ENOSPC", ENOSPC}, {"ENOSYS", ENOSYS}, {"short", kShortWrite}};
    for (const auto& name : kNames) {
        if (value == name.name) {
            return name.number;
        }
    }
    return 0;
}

bool isWrittenRegularFile(int fd) {
    struct stat status {};
    const int flags = ::fcntl(fd, F_GETFL);
    return fd > STDERR_FILENO && flags >= 0 && (flags & O_ACCMODE) != O_RDONLY &&
           ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

template <typename Function>
Function* next(const char* name) {
    return reinterpret_cast<Function*>(::dlsym(RTLD_NEXT, name));
}

int failWith(int error) {
    errno = error;
    return -1;
}

void* allocate(std::size_t size) {
    const std::string_view limit = faultValue("new");
    if (!limit.empty() && size >= std::strtoull(limit.data(), nullptr, 10)) {
        throw std::bad_alloc();
    }
    void* memory = std::malloc(size == 0 ? 1 : size);
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    return memory;
}

// Appends text to the file at path.
void appendTo(std::string_view path, std::string_view text) {
    const int record =
        ::open(std::string(path).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (record >= 0) {
        next<ssize_t(int, const void*, std::size_t)>("write")(record, text.data(), text.size());
        ::close(record);
    }
}

// Appends the permission bits of fd to the file modes-to names.
void recordMode(int fd) {
    const std::string_view recordTo = faultValue("modes-to");
    struct stat status {};
    if (recordTo.empty() || ::fstat(fd, &status) != 0) {
        return;
    }
    char line[16];
    const int length = std::snprintf(line, sizeof line, "%o\n", status.st_mode & 07777);
    appendTo(recordTo, std::string_view(line, static_cast<std::size_t>(length)));
}

// Appends path, relative to folder, to the file open-replaced-to names if a rename to it
// would replace a regular file open in this process.
void recordIfReplacedWhileOpen(int folder, const char* path) {
    const std::string_view recordTo = faultValue("open-replaced-to");
    struct stat target {};
    if (recordTo.empty() || ::fstatat(folder, path, &target, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(target.st_mode)) {
        return;
    }
    constexpr int kDescriptorsLooked = 1024;
    for (int fd = 0; fd < kDescriptorsLooked; ++fd) {
        struct stat open {};
        if (::fstat(fd, &open) == 0 && open.st_dev == target.st_dev &&
            open.st_ino == target.st_ino) {
            const std::string line = std::string(path) + "\n";
            appendTo(recordTo, line);
            return;
        }
    }
}

}  // namespace

extern "C" {

int renameat(int oldFolder, const char* oldPath, int newFolder, const char* newPath) {
    recordIfReplacedWhileOpen(newFolder, newPath);
    return next<int(int, const char*, int, const char*)>("renameat")(oldFolder, oldPath, newFolder,
                                                                     newPath);
}

int renameat2(int oldFolder, const char* oldPath, int newFolder, const char* newPath,
              unsigned flags) {
    if (const int error = faultFor("renameat2"); error > 0) {
        return failWith(error);
    }
    if ((flags & RENAME_EXCHANGE) == 0) {
        recordIfReplacedWhileOpen(newFolder, newPath);
    }
    return next<int(int, const char*, int, const char*, unsigned)>("renameat2")(
        oldFolder, oldPath, newFolder, newPath, flags);
}

int linkat(int oldFolder, const char* oldPath, int newFolder, const char* newPath, int flags) {
    if (const int error = faultFor("link"); error > 0) {
        return failWith(error);
    }
    return next<int(int, const char*, int, const char*, int)>("linkat")(oldFolder, oldPath,
                                                                        newFolder, newPath, flags);
}

int link(const char* oldPath, const char* newPath) {
    if (const int error = faultFor("link"); error > 0) {
        return failWith(error);
    }
    return next<int(const char*, const char*)>("link")(oldPath, newPath);
}

static int openatWithFaults(const char* name, int folder, const char* path, int flags,
                            mode_t mode) {
    if ((flags & O_TMPFILE) == O_TMPFILE) {
        if (const int error = faultFor("tmpfile"); error > 0) {
            return failWith(error);
        }
    }
    return next<int(int, const char*, int, ...)>(name)(folder, path, flags, mode);
}

int openat(int folder, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg(arguments, mode_t) : 0;
    va_end(arguments);
    return openatWithFaults("openat", folder, path, flags, mode);
}

int openat64(int folder, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg(arguments, mode_t) : 0;
    va_end(arguments);
    return openatWithFaults("openat64", folder, path, flags, mode);
}

int fsync(int fd) {
    if (const int error = faultFor("fsync"); error > 0 && isWrittenRegularFile(fd)) {
        return failWith(error);
    }
    static bool renamed = false;
    const std::string_view move = faultValue("rename-on-fsync");
    if (!move.empty() && !renamed && isWrittenRegularFile(fd)) {
        renamed = true;
        const std::size_t arrow = move.find('>');
        const std::string from(move.substr(0, arrow));
        const std::string to(move.substr(arrow + 1));
        ::rename(from.c_str(), to.c_str());
    }
    return next<int(int)>("fsync")(fd);
}

// Like NFS reporting a failed write-back: the descriptor is closed all the same.
int close(int fd) {
    const int error = faultFor("close");
    const bool fails = error > 0 && isWrittenRegularFile(fd);
    const int result = next<int(int)>("close")(fd);
    return fails ? failWith(error) : result;
}

ssize_t read(int fd, void* bytes, std::size_t count) {
    const std::string_view delay = faultValue("slow-read");
    struct stat status {};
    if (!delay.empty() && (::fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY &&
        ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        ::usleep(static_cast<useconds_t>(std::strtoul(delay.data(), nullptr, 10) * 1000));
    }
    return next<ssize_t(int, void*, std::size_t)>("read")(fd, bytes, count);
}

int fchmod(int fd, mode_t mode) {
    if (const int error = faultFor("fchmod"); error > 0) {
        return failWith(error);
    }
    return next<int(int, mode_t)>("fchmod")(fd, mode);
}

ssize_t write(int fd, const void* bytes, std::size_t count) {
    if (isWrittenRegularFile(fd)) {
        recordMode(fd);
    }
    const int fault = faultFor("write");
    if (fault != 0 && isWrittenRegularFile(fd)) {
        if (fault > 0) {
            return failWith(fault);
        }
        count = std::min(count, kShortWriteBytes);
    }
    return next<ssize_t(int, const void*, std::size_t)>("write")(fd, bytes, count);
}

}  // extern "C"

void* operator new(std::size_t size) {
    return allocate(size);
}

void* operator new[](std::size_t size) {
    return allocate(size);
}

void operator delete(void* memory) noexcept {
    std::free(memory);
}

void operator delete[](void* memory) noexcept {
    std::free(memory);
}

void operator delete(void* memory, std::size_t /*size*/) noexcept {
    std::free(memory);
}

void operator delete[](void* memory, std::size_t /*size*/) noexcept {
    std::free(memory);
}
