#pragma once

// What the messages of a scan or a save (the core's own and those of the system) leave unsaid
// and the file itself tells: a name Windows keeps for a device, a folder that does not exist, a
// file marked read-only, a match that is empty or ends inside a tactic. Both front ends and pkm2tac
// show failures through these.

#include <optional>
#include <string>

namespace velloquin {

// Whether file is a regular file marked read-only (no write permission for anyone on POSIX
// systems, or the Windows read-only attribute where a Linux file system keeps it; the read-only
// attribute on Windows), not following a link.
bool IsReadOnlyFile(const std::string& file);

// message followed by "; " and the explanation, or message as it is where none applies. file is
// the tactic file being written, as the core was given it.
std::string WithPlainWords(const std::string& message, const std::string& file);

// The message of a failed scan of match followed by "; " and its cause ("Cannot open file X;
// no such file", "Stream read error; the file is empty"), or as it is where none is found.
std::string ScanFailureInPlainWords(const std::string& message, const std::string& match);

// The cause alone ("the file ends inside a tactic"), or nothing where none is found.
std::optional<std::string> ScanFailureCause(const std::string& message, const std::string& match);

}  // namespace velloquin
