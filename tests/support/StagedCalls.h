#pragma once

// Tests that stage what the system does under the POSIX save through its table of system calls
// (FileCalls.h): StagedCalls puts the table back when the test is done with it, and
// EachCallPassesThrough sends every call made through the table past one function first, which
// learns the row's name and may end the process there.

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

}  // namespace velloquin
