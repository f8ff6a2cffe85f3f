#pragma once

// Whole-file writes that either complete or leave the destination untouched: the bytes go to
// a temporary file in the destination's folder, which is flushed to disk and then renamed
// over the destination. On POSIX systems a destination that is a symbolic link is written
// through to the file it points at, and the link stays. On Windows a read-only destination is
// refused as Windows refuses it, and a path longer than MAX_PATH - 1 characters once made
// absolute is refused before anything is written, so that every tactic file can be opened by
// programs that are not long-path aware.
//
// AtomicFile.cpp holds the POSIX side, AtomicFileWin.cpp the Windows side.

#include <cstdint>
#include <span>
#include <string>

#include "ErrorText.h"

enum class ExistingFile {
    Replace,  // an existing destination is replaced, keeping its permission bits (POSIX)
    Keep,     // an existing destination is an error, even one that appears during the write
};

class DestinationExistsError : public ExtractionError {
public:
    using ExtractionError::ExtractionError;
};

// Throws ExtractionError with the writer's message for the failure (see IoErrorMessage), or
// DestinationExistsError when existing is Keep and the destination exists. No temporary file
// outlives a failure. On POSIX systems a file-size limit fails the write instead of ending the
// process, and SIGINT, SIGTERM, SIGHUP and SIGQUIT sent to the calling thread take effect only
// after the save has finished; on Windows Ctrl+C is not held back, so a program ended during a
// save may leave its temporary file behind (the destination is still either old or new).
void WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes,
                         ExistingFile existing);
