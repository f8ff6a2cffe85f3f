/*
 * Walks a folder tree depth first, reading regular files to their end through a 64 KiB buffer and
 * dropping the bytes. One PlainReadTotals is passed down by reference and collects the counts of
 * the whole walk. A folder or file that cannot be opened ends it with an exception.
 */
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <stdexcept>
#include <string_view>

#include "PlainRead.h"

namespace velloquin {

namespace {

void readFile(const std::string& path, PlainReadTotals& totals) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw std::runtime_error("cannot open " + path);
    }
    std::array<char, std::size_t{64} * 1024> buffer{};
    ssize_t count = 0;
    // Read gives 0 at the end and a negative count on failure; count outlives the loop so that the
    // two can be told apart after the close.
    while ((count = ::read(fd, buffer.data(), buffer.size())) > 0) {
        totals.bytes += static_cast<std::uint64_t>(count);
    }
    ::close(fd);
    if (count < 0) {
        throw std::runtime_error("cannot read " + path);
    }
    ++totals.files;
}

void readFolder(const std::string& folder, PlainReadTotals& totals) {
    DIR* directory = ::opendir(folder.c_str());
    if (directory == nullptr) {
        throw std::runtime_error("cannot list " + folder);
    }
    while (const dirent* entry = ::readdir(directory)) {
        const std::string_view name = entry->d_name;
        // Following these would recurse into the same folder or climb out of it.
        if (name == "." || name == "..") {
            continue;
        }
        const std::string path = folder + "/" + std::string(name);
        // The type comes with the entry, which spares a stat call per file. Symbolic links match
        // neither branch, so they are not followed or counted.
        if (entry->d_type == DT_DIR) {
            readFolder(path, totals);
        } else if (entry->d_type == DT_REG) {
            readFile(path, totals);
        }
    }
    ::closedir(directory);
}

}  // namespace

PlainReadTotals ReadEveryFileUnder(const std::string& folder) {
    PlainReadTotals totals;
    readFolder(folder, totals);
    return totals;
}

}  // namespace velloquin
