#pragma once

// Runs a program to completion in a given folder and collects what it printed and how it
// ended, for end-to-end tests of the command-line tools.

#include <filesystem>
#include <string>
#include <vector>

struct ProgramResult {
    std::string out;
    std::string err;
    int status;  // the exit status, or -1 when the program did not exit normally
};

// Runs program (a path) with args in cwd. launcher, when given, is a command that runs the
// program in turn (say {"prlimit", "--fsize=500", "--"}) and is looked up in PATH. Standard
// output goes to stdoutPath when given, and is then not collected.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::filesystem::path& cwd, const std::string& stdoutPath = {},
                         const std::vector<std::string>& launcher = {});
