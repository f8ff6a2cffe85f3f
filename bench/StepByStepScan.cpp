/*
 * Counts signature hits by sliding a three-byte window over the file one offset at a time, with
 * the descriptor's own file offset as the only cursor.
 */
#include "StepByStepScan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <stdexcept>

#include "MatchScan.h"

namespace {

class UnbufferedFile {
public:
    explicit UnbufferedFile(const std::string& path) : m_fd(::open(path.c_str(), O_RDONLY)) {
        if (m_fd < 0) {
            throw std::runtime_error("Cannot open file " + path);
        }
    }
    // A copy would close the same descriptor twice.
    UnbufferedFile(const UnbufferedFile&) = delete;
    UnbufferedFile& operator=(const UnbufferedFile&) = delete;
    ~UnbufferedFile() { ::close(m_fd); }

    void read(std::uint8_t* destination, std::size_t size) {
        // A short count at the end of the file throws just as -1 does, so a block cut off there
        // ends the scan.
        if (::read(m_fd, destination, size) != static_cast<ssize_t>(size)) {
            throw std::runtime_error("Stream read error");
        }
    }
    void stepBack(off_t count) { ::lseek(m_fd, -count, SEEK_CUR); }
    std::uint64_t position() { return static_cast<std::uint64_t>(::lseek(m_fd, 0, SEEK_CUR)); }
    std::uint64_t size() {
        struct stat status {};
        ::fstat(m_fd, &status);
        return static_cast<std::uint64_t>(status.st_size);
    }

private:
    int m_fd;
};

}  // namespace

int StepByStepScan(const std::string& path) {
    UnbufferedFile file(path);
    int nextSlot = 1;
    std::array<std::uint8_t, 3> window{};
    TacticBlock block{};
    for (;;) {
        file.read(window.data(), window.size());
        // Three bytes forward and two back leave the cursor one past the window's start, so a
        // captured block begins with the signature's second byte.
        file.stepBack(2);
        if (window == TacticSignature) {
            file.read(block.data(), block.size());
            ++nextSlot;
        }
        const std::uint64_t p = file.position();
        // In a 10-byte file without a signature the loop ends at p = 7.
        if (nextSlot == 3 || p + 3 >= file.size()) {
            return nextSlot - 1;
        }
    }
}
