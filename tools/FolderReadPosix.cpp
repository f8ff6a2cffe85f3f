#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "FolderRead.h"

namespace velloquin {

void ForEachEntryName(const Path& folder,
                      const std::function<void(const std::string& name)>& onFile) {
    DIR* directory = ::opendir(folder.string().empty() ? "." : folder.string().c_str());
    if (directory == nullptr) {
        return;
    }
    while (const dirent* entry = ::readdir(directory)) {
        onFile(entry->d_name);
    }
    ::closedir(directory);
}

// Opened without blocking and checked after opening, so that a FIFO or a device put in place
// of a tactic file is passed over instead of holding the run up.
std::optional<std::vector<std::uint8_t>> ReadFileStart(const std::string& path, std::size_t limit) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat status {};
    std::optional<std::vector<std::uint8_t>> bytes;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        // No read past the size the file has: one read each for a folder of tactic files.
        const std::size_t wanted = std::min(limit, static_cast<std::size_t>(status.st_size));
        bytes.emplace(wanted);
        std::size_t done = 0;
        while (done < wanted) {
            const ssize_t count = ::read(fd, bytes->data() + done, wanted - done);
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count <= 0) {
                break;
            }
            done += static_cast<std::size_t>(count);
        }
        bytes->resize(done);
    }
    ::close(fd);
    return bytes;
}

}  // namespace velloquin
