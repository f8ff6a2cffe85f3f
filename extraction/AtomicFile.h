#pragma once

// Whole-file writes that either complete or leave the destination untouched: the bytes go to
// a new file in the destination's folder (unnamed where the system offers O_TMPFILE), which is
// flushed to disk and then given the destination's name.
//
// On POSIX systems every step works in the destination's folder as first opened. Replacing
// needs what a plain create over the file would need: write permission on the file itself.
// The replacement keeps the old file's owner and group (where the caller may set them), its
// permission bits without setuid and setgid, its ACL and its extended attributes other than
// security.*. A file with other hard links is not replaced. A destination that is a symbolic
// link is written through to its target, and the link stays, but only where the kernel would
// follow it (in a sticky world-writable folder, only a link of the folder's owner or of the
// caller), and so is every link on the path to it; with ExistingFile::Keep a link, dangling or
// not, is an existing file. The file replaced is the one checked: a file another program puts
// under the name meanwhile is checked in turn. Metadata the file system cannot hold is left out.
// Where the folder forbids new files or replacing (permission bits, an append-only or immutable
// flag) but the file may be written, the content is written over in place, within the
// file-size limit: the one save that is not atomic.
//
// On Windows the new file is marked from its creation to disappear when its handle closes, and
// takes the destination's name through that handle; an existing destination moves aside the same
// way, the new file taking over its attributes, creation time and access control list. A step
// another program's handle refuses is retried for about 1.6 s. Where the folder forbids new files,
// or another program holds the destination open with read and write sharing but not delete
// sharing, the content is written over in place. A read-only destination is refused as Windows
// refuses it, and a path longer than MAX_PATH - 1 characters once made absolute is refused before
// anything is written, so that every tactic file can be opened by programs that are not
// long-path aware. FileCallsWin.h is the seam its tests replace calls through.
//
// AtomicFilePosix.cpp holds the POSIX side (with FileCalls.h for what it uses beyond POSIX),
// AtomicFileWin.cpp the Windows side.

#include <cstdint>
#include <span>
#include <string>

#include "velloquin/TacticFile.h"

namespace velloquin {

// Throws ExtractionError with the writer's message for the failure (see IoErrorMessage), or
// DestinationExistsError when existing is Keep and the destination exists. No temporary file
// outlives a failure; on POSIX systems none outlives a killed process either, where the file
// system offers O_TMPFILE. On POSIX systems a file-size limit fails the write with "Disk full" in a
// process that ignores SIGXFSZ (both programs' main functions do; the signal would otherwise
// end the process), and SIGINT, SIGTERM, SIGHUP and SIGQUIT sent to the calling thread take effect
// only after the save has finished; on Windows Ctrl+C is not held back, and a program ended during
// a save leaves its temporary file only if it ends in the instant between the file's last two steps
// (the destination is still either old or new, or the old file under a .velloquin- name).
void WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes,
                         ExistingFile existing);

}  // namespace velloquin
