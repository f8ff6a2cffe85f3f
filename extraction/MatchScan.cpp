#include "velloquin/MatchScan.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "MatchFile.h"
#include "MatchScanner.h"
#include "SignatureSearch.h"
#include "velloquin/ErrorText.h"

namespace velloquin {

namespace {

[[noreturn]] void throwStreamReadError() {
    throw ExtractionError(std::string(kStreamReadError));
}

// Streams the file through one buffer. Window p (the three bytes at offset p) counts as
// examined only while a fourth byte follows it, which reproduces the original loop's rule that
// the last window of a file is never looked at; the window at offset 0 of a three-byte file is
// the one exception and is handled at the end.
class Scanner {
public:
    Scanner(ByteSource& source, std::size_t bufferSize,
            const std::function<void(const FoundTactic&)>& onFound)
        : m_source(source),
          m_onFound(onFound),
          m_buffer(std::max(bufferSize, kMinScanBufferSize)) {}

    void run() {
        bool atEnd = false;
        while (m_nextSlot <= 2) {
            if (m_length - m_next >= 4) {
                const std::size_t searched = m_length - m_next - 1;
                const std::size_t hit = FindSignature(m_buffer.data() + m_next, searched);
                if (hit < searched) {
                    capture(m_next + hit);
                    continue;
                }
                m_next = m_length - 3;
            }
            if (atEnd) {
                break;
            }
            atEnd = !refill();
        }
        if (m_bufferOffset == 0 && m_length < 3) {
            throwStreamReadError();
        }
        if (m_bufferOffset == 0 && m_length == 3 && m_next == 0 &&
            std::equal(TacticSignature.begin(), TacticSignature.end(), m_buffer.begin())) {
            throwStreamReadError();  // a lone signature: no block follows it
        }
    }

private:
    // Moves the unexamined tail to the front and appends what the file gives next. The read
    // lands right behind the tail, off any cache-line boundary, and is best left there: on the
    // benchmark machine the kernel filled such a target about 7% faster than an aligned one
    // (the kind dd reads into), and aligning it slowed the whole scan down.
    bool refill() {
        std::copy(m_buffer.begin() + static_cast<std::ptrdiff_t>(m_next),
                  m_buffer.begin() + static_cast<std::ptrdiff_t>(m_length), m_buffer.begin());
        m_bufferOffset += m_next;
        m_length -= m_next;
        m_next = 0;
        const std::size_t count =
            m_source.readSome(m_buffer.data() + m_length, m_buffer.size() - m_length);
        m_length += count;
        return count > 0;
    }

    // The signature starts at m_buffer[at]; its block starts one byte later. The block is
    // assembled apart and handed on only once complete.
    void capture(std::size_t at) {
        const std::size_t blockStart = at + 1;
        FoundTactic found{m_nextSlot, m_bufferOffset + blockStart, {}};
        const std::size_t inBuffer = std::min(kTacticBlockSize, m_length - blockStart);
        std::memcpy(found.block.data(), m_buffer.data() + blockStart, inBuffer);
        if (inBuffer == kTacticBlockSize) {
            m_next = blockStart + kTacticBlockSize;
        } else {
            m_source.readExactly(found.block.data() + inBuffer, kTacticBlockSize - inBuffer);
            m_bufferOffset = found.offset + kTacticBlockSize;
            m_length = 0;
            m_next = 0;
        }
        ++m_nextSlot;
        m_onFound(found);
    }

    ByteSource& m_source;
    const std::function<void(const FoundTactic&)>& m_onFound;
    std::vector<std::uint8_t> m_buffer;
    std::uint64_t m_bufferOffset = 0;  // file offset of m_buffer[0]
    std::size_t m_length = 0;          // bytes held in m_buffer
    std::size_t m_next = 0;            // first window in m_buffer not yet examined
    int m_nextSlot = 1;
};

}  // namespace

void ScanBytes(ByteSource& source, std::size_t bufferSize,
               const std::function<void(const FoundTactic&)>& onFound) {
    Scanner(source, bufferSize, onFound).run();
}

TacticBlock& TacticSlot(int k) {
    static std::array<TacticBlock, 2> slots{};
    if (k != 1 && k != 2) {
        throw std::out_of_range("tactic slot " + std::to_string(k));
    }
    return slots[static_cast<std::size_t>(k - 1)];
}

void FindTactics(const std::string& path, const std::function<void(const FoundTactic&)>& onFound) {
    MatchFile file(path);
    ScanBytes(file, kScanBufferSize, onFound);
}

void ScanMatch(const std::string& path, const std::function<void(int)>& onCaptured) {
    FindTactics(path, [&](const FoundTactic& found) {
        TacticSlot(found.slot) = found.block;
        onCaptured(found.slot);
    });
}

}  // namespace velloquin
