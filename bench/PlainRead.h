#pragma once

// The baseline the collection benchmark times pkm2tac against: every file under a folder listed
// and read once with the system's plainest calls (readdir and read on POSIX, FindFirstFileW and
// ReadFile on Windows), in this process, so that what is left over in pkm2tac's time is its own
// work.

#include <cstddef>
#include <cstdint>
#include <string>

namespace velloquin {

struct PlainReadTotals {
    std::size_t files = 0;
    std::uint64_t bytes = 0;
};

// Reads every regular file under folder and its subfolders to its end. Throws
// std::runtime_error when a folder cannot be listed or a file cannot be read.
PlainReadTotals ReadEveryFileUnder(const std::string& folder);

}  // namespace velloquin
