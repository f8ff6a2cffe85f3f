#pragma once

// The two ways the pkm2tac tests run it: in process, through RunPkm2tac with string streams,
// for everything its code decides; and as the built program, for what only a process shows
// (exit through a signal, a standard output that fails, limits, another user's links, a
// terminal).

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "Pkm2tac.h"
#include "RunProgram.h"
#include "ScopedCurrentFolder.h"

namespace velloquin {

// Runs pkm2tac's code with args in folder cwd, which is the current folder meanwhile, with input
// as its standard input.
inline ProgramResult RunPkm2tacInProcess(const std::vector<std::string>& args,
                                         const std::filesystem::path& cwd, Terminals terminals = {},
                                         const std::string& input = {}) {
    const ScopedCurrentFolder inCwd(cwd);
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    const int status = RunPkm2tac(args, in, out, err, terminals);
    return {out.str(), err.str(), status};
}

// Runs the built pkm2tac with args in folder cwd; see RunProgram for stdoutPath and launcher.
inline ProgramResult RunPkm2tacProgram(const std::vector<std::string>& args,
                                       const std::filesystem::path& cwd,
                                       const std::string& stdoutPath = {},
                                       const std::vector<std::string>& launcher = {}) {
    return RunProgram(PKM2TAC_PATH, args, cwd, stdoutPath, launcher);
}

}  // namespace velloquin
