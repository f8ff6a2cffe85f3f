#pragma once

// The scan as the original program performs it, kept here only to be measured against: through
// an unbuffered file descriptor, for every offset a three-byte read, a two-byte step back and
// queries of the position and the size. The program itself never uses it.

#include <string>

// The number of blocks the scan captures (0, 1 or 2). Throws std::runtime_error on a read
// that falls short, as the original fails with "Stream read error".
int StepByStepScan(const std::string& path);
