#include "AtomicFile.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <random>
#include <vector>

namespace {

constexpr int kCodeFailedClose = 1;
constexpr int kCodeInvalidFilename = 3;
constexpr int kCodeTooManyOpenFiles = 4;
constexpr int kCodeAccessDenied = 5;
constexpr int kCodeDiskFull = 101;
constexpr int kMaxSymbolicLinks = 40;

// The writer's message for a failed system call: the error numbers that have a counterpart
// among the writer's codes use its wording, any other reads "I/O error <errno>".
std::string messageForErrno(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
        case ENAMETOOLONG:
            return IoErrorMessage(kCodeInvalidFilename);
        case EMFILE:
        case ENFILE:
            return IoErrorMessage(kCodeTooManyOpenFiles);
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case ETXTBSY:
            return IoErrorMessage(kCodeAccessDenied);
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return IoErrorMessage(kCodeDiskFull);
        default:
            return "I/O error " + std::to_string(error);
    }
}

[[noreturn]] void throwErrno(int error) {
    throw ExtractionError(messageForErrno(error));
}

// Without this a write past RLIMIT_FSIZE would end the process instead of failing with EFBIG.
void ignoreFileSizeSignal() {
    static const bool ignored = [] {
        std::signal(SIGXFSZ, SIG_IGN);
        return true;
    }();
    (void)ignored;
}

// Holds back the signals that ask a program to end (Ctrl+C, kill, a closed terminal) while a
// save runs, so that they take effect only once the temporary file is renamed or removed:
// an interrupted program leaves the old file or the new one, never a stray temporary.
class TerminationSignalsDeferred {
public:
    TerminationSignalsDeferred() {
        sigset_t deferred;
        sigemptyset(&deferred);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
            sigaddset(&deferred, signal);
        }
        pthread_sigmask(SIG_BLOCK, &deferred, &m_previous);
    }
    TerminationSignalsDeferred(const TerminationSignalsDeferred&) = delete;
    TerminationSignalsDeferred& operator=(const TerminationSignalsDeferred&) = delete;
    ~TerminationSignalsDeferred() { pthread_sigmask(SIG_SETMASK, &m_previous, nullptr); }

private:
    sigset_t m_previous{};
};

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Follows symbolic links in the last component so that the rename replaces the file a link
// points at, not the link. A path that does not exist (yet) is returned as it is.
std::string resolveLinks(std::string path) {
    for (int depth = 0; depth < kMaxSymbolicLinks; ++depth) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            return path;
        }
        std::vector<char> target(static_cast<std::size_t>(status.st_size) + 1);
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length < 0 || static_cast<std::size_t>(length) >= target.size()) {
            throwErrno(length < 0 ? errno : ENAMETOOLONG);
        }
        std::string link(target.data(), static_cast<std::size_t>(length));
        path = link.starts_with('/') ? link : folderOf(path) + "/" + link;
    }
    throwErrno(ELOOP);
}

// A freshly created temporary file beside the destination, removed again unless committed.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& folder) {
        std::random_device random;
        std::uniform_int_distribution<unsigned> digit(0, 15);
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = folder + "/.velloquin-";
            for (int i = 0; i < 12; ++i) {
                name += "0123456789abcdef"[digit(random)];
            }
            // 0666 and the umask give a new file the mode any plain create would give it.
            m_fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (m_fd >= 0) {
                m_path = std::move(name);
                return;
            }
            if (errno != EEXIST) {
                throwErrno(errno);
            }
        }
        throwErrno(EEXIST);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        if (!m_committed) {
            ::unlink(m_path.c_str());
        }
    }

    void write(std::span<const std::uint8_t> bytes) {
        while (!bytes.empty()) {
            const ssize_t count = ::write(m_fd, bytes.data(), bytes.size());
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count < 0) {
                throwErrno(errno);
            }
            if (count == 0) {
                throw ExtractionError(IoErrorMessage(kCodeDiskFull));
            }
            bytes = bytes.subspan(static_cast<std::size_t>(count));
        }
    }

    void adoptMode(mode_t mode) { (void)::fchmod(m_fd, mode); }

    void syncAndClose() {
        if (::fsync(m_fd) != 0) {
            throwErrno(errno);
        }
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0) {
            throw ExtractionError(IoErrorMessage(kCodeFailedClose));
        }
    }

    // Moves the file to destination. With ExistingFile::Keep the move fails when the
    // destination exists, checked by the kernel at the moment of the move; the error then
    // names the file as the caller asked for it (shownName).
    void commit(const std::string& destination, const std::string& shownName,
                ExistingFile existing) {
        if (existing == ExistingFile::Replace) {
            if (::rename(m_path.c_str(), destination.c_str()) != 0) {
                throwErrno(errno);
            }
        } else if (!moveWithoutReplacing(destination)) {
            if (errno == EEXIST) {
                throw DestinationExistsError(shownName + " already exists");
            }
            throwErrno(errno);
        }
        m_committed = true;
    }

private:
    bool moveWithoutReplacing(const std::string& destination) {
        if (::renameat2(AT_FDCWD, m_path.c_str(), AT_FDCWD, destination.c_str(),
                        RENAME_NOREPLACE) == 0) {
            return true;
        }
        if (errno != EINVAL && errno != ENOSYS) {
            return false;
        }
        // File systems without RENAME_NOREPLACE: a hard link fails just as atomically.
        if (::link(m_path.c_str(), destination.c_str()) != 0) {
            return false;
        }
        ::unlink(m_path.c_str());
        return true;
    }

    std::string m_path;
    int m_fd = -1;
    bool m_committed = false;
};

void syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

void WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes,
                         ExistingFile existing) {
    ignoreFileSizeSignal();
    if (path.find('\0') != std::string::npos) {
        throwErrno(ENOENT);
    }
    const std::string destination = resolveLinks(path);
    struct stat status {};
    const bool exists = ::stat(destination.c_str(), &status) == 0;
    // A rename would put a plain file in the place of a device or a FIFO: run as root, a
    // save to /dev/null would otherwise replace the device node.
    if (exists && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) {
        throwErrno(EACCES);
    }
    const std::string folder = folderOf(destination);
    const TerminationSignalsDeferred signalsDeferred;
    TemporaryFile temporary(folder);
    if (exists && S_ISREG(status.st_mode)) {
        temporary.adoptMode(status.st_mode & 07777);
    }
    temporary.write(bytes);
    temporary.syncAndClose();
    temporary.commit(destination, path, existing);
    syncFolder(folder);
}
