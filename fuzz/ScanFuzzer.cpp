// The scan over arbitrary bytes must agree with the reference scan: same captures, same
// offsets, same error, through every signature search path the processor offers; once read
// from a file with the program's buffer, and once from memory with buffers so small that every
// input crosses refills.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "MatchScanner.h"
#include "MemorySource.h"
#include "ReferenceScan.h"
#include "testing/SignatureSearchPaths.h"
#include "velloquin/ErrorText.h"
#include "velloquin/MatchScan.h"

using namespace velloquin;

namespace {

// The input as a regular file without touching the disk: a memory file reopened by path.
std::string matchFileHolding(const std::uint8_t* data, std::size_t size) {
    static const int fd = ::memfd_create("match", MFD_CLOEXEC);
    if (fd < 0 || ::ftruncate(fd, 0) != 0 ||
        ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) {
        std::abort();
    }
    return "/proc/self/fd/" + std::to_string(fd);
}

template <typename Scan>
void expectSameAsReference(const Scan& scan, const ReferenceResult& expected) {
    std::vector<ReferenceCapture> captures;
    bool streamReadError = false;
    try {
        scan([&](const FoundTactic& found) {
            if (found.slot != static_cast<int>(captures.size()) + 1) {
                std::abort();
            }
            captures.push_back({found.offset, found.block});
        });
    } catch (const ExtractionError& error) {
        if (error.what() != kStreamReadError) {
            std::abort();
        }
        streamReadError = true;
    }
    if (captures != expected.captures || streamReadError != expected.streamReadError) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = matchFileHolding(data, size);
    const ReferenceResult expected = ReferenceScan({data, size});
    // A few bytes, and about a block: refills then fall everywhere in windows and blocks.
    const std::size_t smallBuffers[] = {kMinScanBufferSize + size % 29,
                                        kTacticBlockSize - 2 + size % 7};
    for (const SignatureSearchPath searchPath : AvailableSignatureSearchPaths()) {
        ForceSignatureSearchPath(searchPath);
        expectSameAsReference([&](const auto& onFound) { FindTactics(path, onFound); }, expected);
    }
    // The refills are the same whichever path searches between them: one path is enough.
    for (const std::size_t bufferSize : smallBuffers) {
        expectSameAsReference(
            [&](const auto& onFound) {
                MemorySource source({data, size});
                ScanBytes(source, bufferSize, onFound);
            },
            expected);
    }
    return 0;
}
