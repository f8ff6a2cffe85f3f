#pragma once

// Runs a program to completion and collects what it printed, how it ended, how long it took
// and how much memory it used: for the end-to-end tests of the command-line tools and for the
// benchmark, which times them.

#include <filesystem>
#include <string>
#include <vector>

namespace velloquin {

struct ProgramResult {
    std::string out;
    std::string err;
    int status = -1;      // the exit status, or -1 when the program did not exit normally
    double seconds = 0;   // from its start to its end
    long peakRssKiB = 0;  // its peak resident memory (on Windows, its peak working set)
};

// Runs program (a path, or a name looked up in PATH) with args in cwd (the current folder when
// empty). launcher, when given, is a command that runs the program in turn (say {"prlimit",
// "--fsize=500", "--"}) and is looked up in PATH. Standard output goes to stdoutPath when
// given, and is then not collected. Throws std::runtime_error when the program cannot start.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::filesystem::path& cwd = {}, const std::string& stdoutPath = {},
                         const std::vector<std::string>& launcher = {});

}  // namespace velloquin
