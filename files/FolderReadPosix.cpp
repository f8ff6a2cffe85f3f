#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "FileCalls.h"
#include "FolderRead.h"
#include "velloquin/ErrorText.h"

namespace velloquin {

using FileCalls::Calls;

namespace {

// What error means for path, as a player reads it after a semicolon.
std::string causeOf(int error, const char* missing) {
    switch (error) {
        case ENOENT:
            return missing;
        case ENOTDIR:
            return "a part of the path is not a folder";
        default:
            return SystemErrorCause(error);
    }
}

// What a d_type leaves open is asked of the entry itself; a link counts as what it leads to,
// but a folder reached through one is not walked into.
EntryKind kindOf(int folder, const dirent& entry) {
    if (entry.d_type == DT_REG) {
        return EntryKind::File;
    }
    if (entry.d_type == DT_DIR) {
        return EntryKind::Folder;
    }
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) {
        return EntryKind::Other;
    }
    struct stat status {};
    if (Calls().fstatat(folder, entry.d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
        return EntryKind::Other;
    }
    if (S_ISDIR(status.st_mode)) {
        return EntryKind::Folder;
    }
    if (S_ISLNK(status.st_mode) && Calls().fstatat(folder, entry.d_name, &status, 0) == 0 &&
        S_ISREG(status.st_mode)) {
        return EntryKind::File;
    }
    return S_ISREG(status.st_mode) ? EntryKind::File : EntryKind::Other;
}

#if defined(O_PATH)
constexpr int kSearchOnly = O_PATH;
#elif defined(O_SEARCH)
constexpr int kSearchOnly = O_SEARCH;
#else
constexpr int kSearchOnly = O_RDONLY;
#endif

// A file's folder, opened for looking names up, and the file's name in it. Every look at a file
// goes through its folder, so that a file whose path is longer than PATH_MAX, in a folder whose
// path is not, is read like any other: only the folder's path is handed to the system whole.
class InFolder {
public:
    explicit InFolder(const std::string& path) {
        const std::size_t start = FileNameStart(path);
        m_name = start == path.size() ? std::string(".") : path.substr(start);
        if (start != 0) {
            m_fd =
                Calls().open(path.substr(0, start).c_str(), kSearchOnly | O_DIRECTORY | O_CLOEXEC);
            m_error = m_fd < 0 ? errno : 0;
        }
    }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;
    ~InFolder() {
        if (m_fd >= 0) {
            Calls().close(m_fd);
        }
    }

    // Opens the file as openat does; fails with the folder's own error where it could not be
    // opened.
    [[nodiscard]] int openFile(int flags) const {
        if (m_error != 0) {
            errno = m_error;
            return -1;
        }
        return Calls().openat(folder(), m_name.c_str(), flags);
    }

    // The file's status as fstatat gives it, links followed unless flags say otherwise.
    [[nodiscard]] int status(struct stat* status, int flags = 0) const {
        if (m_error != 0) {
            errno = m_error;
            return -1;
        }
        return Calls().fstatat(folder(), m_name.c_str(), status, flags);
    }

private:
    [[nodiscard]] int folder() const { return m_fd >= 0 ? m_fd : AT_FDCWD; }

    std::string m_name;
    int m_fd = -1;
    int m_error = 0;
};

constexpr int kReadWithoutBlocking = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

}  // namespace

std::optional<std::string> ListFolder(const Path& folder,
                                      const std::function<void(const FolderEntry&)>& onEntry) {
    DIR* directory = Calls().opendir(OpenablePath(folder.string()).c_str());
    if (directory == nullptr) {
        return causeOf(errno, "no such folder");
    }
    while (const dirent* entry = Calls().readdir(directory)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            onEntry(FolderEntry{std::string(name), kindOf(Calls().dirfd(directory), *entry), {}});
        }
    }
    Calls().closedir(directory);
    return std::nullopt;
}

// Opened without blocking and checked after opening, so that a FIFO or a device put in place
// of a tactic file is passed over instead of holding the run up. A name that is gone by the
// time it is opened holds nothing; any other failure is the file's, with its cause.
FileStart ReadFileStart(const std::string& path, std::size_t limit) {
    const int fd = InFolder(path).openFile(kReadWithoutBlocking);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR || errno == ENXIO) {
            return {};
        }
        return {{}, causeOf(errno, "no such file")};
    }
    struct stat status {};
    FileStart start;
    if (Calls().fstat(fd, &status) != 0) {
        start.failure = causeOf(errno, "no such file");
    } else if (S_ISREG(status.st_mode)) {
        // No read past the size the file has: one read each for a folder of tactic files.
        const std::size_t wanted = std::min(limit, static_cast<std::size_t>(status.st_size));
        std::vector<std::uint8_t> bytes(wanted);
        std::size_t done = 0;
        while (done < wanted) {
            const ssize_t count = Calls().read(fd, bytes.data() + done, wanted - done);
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count < 0) {
                start.failure = causeOf(errno, "no such file");
                break;
            }
            if (count == 0) {
                break;
            }
            done += static_cast<std::size_t>(count);
        }
        if (!start.failure) {
            bytes.resize(done);
            start.bytes = std::move(bytes);
        }
    }
    Calls().close(fd);
    return start;
}

bool NameIsTaken(const std::string& path) {
    struct stat status {};
    return InFolder(path).status(&status, AT_SYMLINK_NOFOLLOW) == 0;
}

bool IsFolder(const std::string& path) {
    struct stat status {};
    return InFolder(OpenablePath(path)).status(&status) == 0 && S_ISDIR(status.st_mode);
}

std::optional<std::string> WhyNotAFolder(const std::string& folder) {
    struct stat status {};
    if (Calls().stat(OpenablePath(folder).c_str(), &status) != 0) {
        return causeOf(errno, "no such folder");
    }
    if (!S_ISDIR(status.st_mode)) {
        return "not a folder";
    }
    return std::nullopt;
}

std::optional<std::string> WhyCannotOpen(const std::string& path) {
    const InFolder file(path);
    struct stat status {};
    if (file.status(&status) != 0) {
        return causeOf(errno, "no such file");
    }
    if (S_ISDIR(status.st_mode)) {
        return "it is a folder";
    }
    if (!S_ISREG(status.st_mode)) {
        return "not a regular file";
    }
    const int fd = file.openFile(kReadWithoutBlocking);
    if (fd < 0) {
        return causeOf(errno, "no such file");
    }
    Calls().close(fd);
    return std::nullopt;
}

std::size_t FileNameRoom(const Path& /*folder*/) {
    return SIZE_MAX;
}

std::optional<std::uint64_t> FileSizeOf(const std::string& path) {
    struct stat status {};
    if (InFolder(path).status(&status) != 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(status.st_size);
}

}  // namespace velloquin
