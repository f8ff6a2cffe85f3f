/*
 * Generates the benchmark contents and moves them to and from disk in pieces of 4 MiB, so that one
 * buffer is enough for any file size. WriteContentFile lets a single ContentStream refill the
 * buffer until the size is reached, then flushes; ReadWholeFile reads a file through and drops the
 * bytes. The random state lives in the stream, so every new stream starts from the same seed and
 * repeats the same bytes for the same piece sizes.
 */
#include "Contents.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace velloquin {

namespace {

constexpr std::size_t kPiece = std::size_t{4} << 20;

[[noreturn]] void throwSystemError(const std::string& what, const std::string& path) {
    throw std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}

// splitmix64: fast, and good enough to leave no pattern a search could use.
std::uint64_t nextRandom(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
    return z ^ (z >> 31);
}

// Owns one open descriptor and closes it on every way out, exceptions included. Copying is ruled
// out because two owners would close the same descriptor twice.
class Fd {
public:
    // The mode 0644 counts only when flags hold O_CREAT.
    Fd(const std::string& path, int flags) : m_fd(::open(path.c_str(), flags | O_CLOEXEC, 0644)) {
        if (m_fd < 0) {
            throwSystemError("cannot open", path);
        }
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { ::close(m_fd); }
    [[nodiscard]] int get() const { return m_fd; }

private:
    int m_fd;
};

}  // namespace

std::string_view ContentName(Content content) {
    switch (content) {
        case Content::RandomWithoutZeros:
            return "random, no zero byte";
        case Content::Zeros:
            return "all zero bytes";
        case Content::ZeroC1Pairs:
            return "00 C1 repeated";
    }
    return "?";
}

void ContentStream::fill(std::span<std::uint8_t> bytes) {
    switch (m_content) {
        case Content::RandomWithoutZeros:
            // Eight bytes per random number; a piece of 20 bytes takes 8, 8 and 4, and the rest of
            // the third number is dropped.
            for (std::size_t at = 0; at < bytes.size(); at += 8) {
                const std::uint64_t random = nextRandom(m_state);
                const std::size_t count = std::min<std::size_t>(8, bytes.size() - at);
                std::memcpy(bytes.data() + at, &random, count);
            }
            std::replace(bytes.begin(), bytes.end(), std::uint8_t{0x00}, std::uint8_t{0x01});
            break;
        case Content::Zeros:
            std::fill(bytes.begin(), bytes.end(), 0x00);
            break;
        case Content::ZeroC1Pairs:
            for (std::size_t at = 0; at < bytes.size(); ++at) {
                // Parity is counted from the start of the piece, not of the stream, hence the rule
                // of even piece sizes.
                bytes[at] = at % 2 == 0 ? 0x00 : 0xC1;
            }
            break;
    }
}

void WriteContentFile(const std::string& path, Content content, std::uint64_t size) {
    const Fd file(path, O_WRONLY | O_CREAT | O_TRUNC);
    ContentStream stream(content);
    std::vector<std::uint8_t> piece(kPiece);
    for (std::uint64_t written = 0; written < size;) {
        // The last piece may be shorter: 9 MiB goes out as 4, 4 and 1.
        const std::size_t count =
            static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), size - written));
        stream.fill({piece.data(), count});
        if (::write(file.get(), piece.data(), count) != static_cast<ssize_t>(count)) {
            throwSystemError("cannot write", path);
        }
        written += count;
    }
    if (::fsync(file.get()) != 0) {
        throwSystemError("cannot flush", path);
    }
}

void ReadWholeFile(const std::string& path) {
    const Fd file(path, O_RDONLY);
    std::vector<std::uint8_t> piece(kPiece);
    while (::read(file.get(), piece.data(), piece.size()) > 0) {
    }
}

}  // namespace velloquin
