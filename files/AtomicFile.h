#pragma once

// Whole-file writes that either complete or leave the destination untouched: the bytes go to
// a new file in the destination's folder, which is flushed to disk and then given the
// destination's name; the few cases written over in place instead are the exceptions. What a
// save promises on each system (when it is atomic and when not, what a replaced file keeps,
// links, other programs' handles, signals, what a killed process can leave) is written once, in
// docs/reliability.md; the comments at each step say how the code keeps it.
//
// AtomicFilePosix.cpp holds the POSIX side (with FileCalls.h for what it uses beyond POSIX),
// AtomicFileWin.cpp the Windows side (with FileCallsWin.h, the seam its tests replace calls
// through).

#include <cstdint>
#include <span>
#include <string>

#include "velloquin/ExistingFile.h"

namespace velloquin {

// Throws ExtractionError with the writer's message for the failure (see IoErrorMessage), or
// DestinationExistsError when existing is Keep and the destination exists. On POSIX systems a
// file-size limit fails the write with "Disk full" only in a process that ignores SIGXFSZ (both
// programs' main functions do); the signal would otherwise end the process. judged, when given
// with ExistingFile::Replace, is what the caller judged the file it replaces to hold (see
// JudgedContent).
void WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes,
                         ExistingFile existing, const JudgedContent* judged = nullptr);

}  // namespace velloquin
