#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "FileCalls.h"
#include "MatchFile.h"
#include "velloquin/ErrorText.h"

namespace velloquin {

using FileCalls::Calls;

// Only regular files are accepted, and opening without blocking keeps a FIFO without a writer
// from stalling the program before it is refused.
MatchFile::MatchFile(const std::string& path) {
    if (path.find('\0') == std::string::npos) {
        m_fd = Calls().open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    }
    struct stat status {};
    if (m_fd >= 0 && (Calls().fstat(m_fd, &status) != 0 || !S_ISREG(status.st_mode))) {
        Calls().close(m_fd);
        m_fd = -1;
    }
    if (m_fd < 0) {
        throw ExtractionError(CannotOpenFileMessage(path));
    }
}

MatchFile::~MatchFile() {
    Calls().close(m_fd);
}

std::size_t MatchFile::readSome(std::uint8_t* destination, std::size_t size) {
    for (;;) {
        const ssize_t count = Calls().read(m_fd, destination, size);
        if (count >= 0) {
            return static_cast<std::size_t>(count);
        }
        if (errno != EINTR) {
            throw StreamReadError(errno);
        }
    }
}

}  // namespace velloquin
