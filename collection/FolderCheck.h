#pragma once

// Whether a folder can take the tactic files of a collection, found out before a single match
// is read: pkm2tac's -d and the folder chosen in the desktop program's collection both ask it.

#include <optional>
#include <string>

namespace velloquin {

// Why folder cannot take files, in a few words for after its name ("no such folder", "not a
// folder", "no file can be created in it; permission denied"); nothing when it can. A file is
// created in it and removed again, as a save creates its temporary file there, so that whatever
// would refuse the save (the player's rights, a read-only or immutable folder, a read-only disk,
// a server's own rules) refuses this file too.
std::optional<std::string> WhyFolderCannotTakeFiles(const std::string& folder);

// The words in front of the system's cause when no file can be created in a folder.
inline constexpr const char* kNoFileCanBeCreated = "no file can be created in it; ";

}  // namespace velloquin
