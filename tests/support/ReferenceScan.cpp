/*
 * Gives ReferenceScanOf a file on disk to work on, with the descriptor's own offset as the only
 * record of the position.
 */
#include "ReferenceScan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

namespace velloquin {

namespace {

class UnbufferedFile {
public:
    explicit UnbufferedFile(const std::string& path)
        : m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        if (m_fd < 0) {
            // Throwing from the constructor means the destructor never sees an invalid descriptor.
            throw std::runtime_error("Cannot open file " + path);
        }
    }
    UnbufferedFile(const UnbufferedFile&) = delete;
    UnbufferedFile& operator=(const UnbufferedFile&) = delete;
    ~UnbufferedFile() { ::close(m_fd); }

    bool read(std::uint8_t* destination, std::size_t count) {
        // Getting 2 of 3 bytes counts as failure, although the offset has then moved; the scan
        // stops at a failed read.
        return ::read(m_fd, destination, count) == static_cast<ssize_t>(count);
    }
    // Cast before negating: negating the unsigned count would wrap.
    void stepBack(std::uint64_t count) { ::lseek(m_fd, -static_cast<off_t>(count), SEEK_CUR); }
    [[nodiscard]] std::uint64_t position() const {
        return static_cast<std::uint64_t>(::lseek(m_fd, 0, SEEK_CUR));
    }
    [[nodiscard]] std::uint64_t size() const {
        struct stat status {};
        ::fstat(m_fd, &status);
        return static_cast<std::uint64_t>(status.st_size);
    }

private:
    int m_fd;
};

}  // namespace

ReferenceResult ReferenceScanOfFile(const std::string& path) {
    UnbufferedFile file(path);
    return ReferenceScanOf(file);
}

}  // namespace velloquin
