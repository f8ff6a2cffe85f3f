#pragma once

// Runs another program the way a shell would, timing it from fork to exit.

#include <string>
#include <vector>

struct CommandRun {
    double seconds = 0;
    int exitStatus = -1;  // -1 when it did not exit normally
    long peakRssKiB = 0;  // the child's peak resident memory, as wait4 reports it
    std::string output;   // what it wrote to its standard output; its errors are dropped
};

// Throws std::runtime_error when the program cannot be started.
CommandRun RunCommand(const std::vector<std::string>& argv);
