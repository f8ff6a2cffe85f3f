#pragma once

// What the collection needs of the system to walk folders of matches and read folders of tactic
// files: the entries of a folder, a few bytes of a file, and why a path cannot be used, in a few
// words a player understands.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "velloquin/Path.h"

namespace velloquin {

// A link to a regular file is a File; a link to a folder is Other, so that a walk never follows
// one (it could lead back into the folder it stands in).
enum class EntryKind { File, Folder, Other };

struct FolderEntry {
    std::string name;  // UTF-8 on Windows
    EntryKind kind = EntryKind::Other;
    // The size the listing gives, where it gives one without a further look-up (Windows).
    std::optional<std::uint64_t> size;
};

// Calls onEntry for each entry of folder (an empty path: the current folder) but "." and "..",
// in no particular order. Returns why the folder cannot be read ("permission denied"), or
// nothing when it was read.
std::optional<std::string> ListFolder(const Path& folder,
                                      const std::function<void(const FolderEntry&)>& onEntry);

// What the start of a file gave: its bytes, or why it could not be read ("permission denied",
// "another program has the file open"); neither where no regular file is at the path (none, a
// folder, a device, a FIFO).
struct FileStart {
    std::optional<std::vector<std::uint8_t>> bytes;
    std::optional<std::string> failure;
};

// Up to limit bytes from the start of the regular file at path (a core path), links followed.
FileStart ReadFileStart(const std::string& path, std::size_t limit);

// Whether an entry named path exists: a file, a folder, a link (dangling or not), anything.
bool NameIsTaken(const std::string& path);

// Whether path names a folder, links followed.
bool IsFolder(const std::string& path);

// Why folder cannot take files: "no such folder", "not a folder", ...; nothing when it is one.
std::optional<std::string> WhyNotAFolder(const std::string& folder);

// Why the match at path cannot be opened for reading: "no such file", "permission denied", "a
// folder", ...; nothing when no cause can be found.
std::optional<std::string> WhyCannotOpen(const std::string& path);

// How many UTF-16 units a file name in folder may take so that the file's path, made absolute,
// fits the 259 characters the game can open: on Windows, where paths are measured so; elsewhere
// no limit (SIZE_MAX).
std::size_t FileNameRoom(const Path& folder);

// The size of the file at path, links followed; nothing when it cannot be found.
std::optional<std::uint64_t> FileSizeOf(const std::string& path);

}  // namespace velloquin
