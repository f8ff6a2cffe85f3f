#pragma once

// Tests that stage what the system does under the POSIX save through its table of system calls
// (FileCalls.h): StagedCalls puts the table back when the test is done with it,
// EachCallPassesThrough sends every call made through the table past one function first, which
// learns the row's name, and RunStoppedAtCall ends a child process at the call it is told.

#include <csignal>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "FileCalls.h"

namespace velloquin {

// Puts the table back as it was when the test changed it.
class StagedCalls {
public:
    StagedCalls() : m_saved(FileCalls::Calls()) {}
    StagedCalls(const StagedCalls&) = delete;
    StagedCalls& operator=(const StagedCalls&) = delete;
    ~StagedCalls() { FileCalls::Calls() = m_saved; }

private:
    FileCalls::Table m_saved;
};

// Called with the row's name before each call made through a table that EachCallPassesThrough
// changed.
using BeforeCall = void (*)(const char* row);

// Makes every row of table call before first and then the row as it was. One table at a time:
// the rows as they were are kept for the process.
void EachCallPassesThrough(FileCalls::Table& table, BeforeCall before);

// What a child run by RunStoppedAtCall does at the call it stops at: ends there at once
// (std::_Exit, as SIGKILL or a power cut would end it), or sends itself a signal and goes on.
struct AtTheCall {
    int signal = 0;  // 0: end there
};

// The status of a child that ended at its call.
inline constexpr int kEndedAtTheCall = 99;

struct StoppedRun {
    int status = -1;                // the child's exit status, or 128 + the signal that ended it
    std::vector<std::string> rows;  // every row the child called, or the one it stopped at
};

// Runs body in a child process as the unprivileged caller (AsUnprivilegedUser): stage changes
// the table first, then every call through it is counted, and before call stopAt (1 is the
// first) the child does what at says. With stopAt 0 it never stops, and the names of all the
// rows it called come back.
StoppedRun RunStoppedAtCall(const std::function<void(FileCalls::Table&)>& stage,
                            const std::function<int()>& body, std::size_t stopAt, AtTheCall at);

}  // namespace velloquin
