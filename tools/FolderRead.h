#pragma once

// What --unique needs of the system to read a folder of tactic files: the folder's regular
// files, and a few bytes of each, without blocking on anything that is not a regular file.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "velloquin/Path.h"

namespace velloquin {

// Calls onFile with the name (UTF-8 on Windows) of each entry of folder (an empty path: the
// current folder), in no particular order. A folder that cannot be read has no entries.
void ForEachEntryName(const Path& folder,
                      const std::function<void(const std::string& name)>& onFile);

// Up to limit bytes from the start of the regular file at path (a core path), links followed;
// nothing when it is not a regular file or cannot be read.
std::optional<std::vector<std::uint8_t>> ReadFileStart(const std::string& path, std::size_t limit);

}  // namespace velloquin
