// The scan over arbitrary bytes must agree with the reference scan: same captures, same
// offsets, same error.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ErrorText.h"
#include "MatchScan.h"
#include "ReferenceScan.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = matchFileHolding(data, size);
    std::vector<ReferenceCapture> captures;
    bool streamReadError = false;
    try {
        FindTactics(path, [&](const FoundTactic& found) {
            if (found.slot != static_cast<int>(captures.size()) + 1) {
                std::abort();
            }
            captures.push_back({found.offset, found.block});
        });
    } catch (const ExtractionError& error) {
        if (std::string(error.what()) != "Stream read error") {
            std::abort();
        }
        streamReadError = true;
    }
    const ReferenceResult expected = ReferenceScan({data, size});
    if (captures != expected.captures || streamReadError != expected.streamReadError) {
        std::abort();
    }
    return 0;
}
