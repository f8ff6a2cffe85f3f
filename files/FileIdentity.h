#pragma once

// Which file a path names, as the system tells files apart: paths that reach one file through
// links or other spellings have the same identity.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "velloquin/Path.h"

namespace velloquin {

struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t file = 0;

    friend bool operator==(const FileIdentity& a, const FileIdentity& b) = default;
    friend bool operator<(const FileIdentity& a, const FileIdentity& b) {
        return std::tie(a.volume, a.file) < std::tie(b.volume, b.file);
    }
};

// The identity of the file at path (a core path: UTF-8 on Windows), links followed; nothing
// when no file can be found there.
std::optional<FileIdentity> IdentityOf(const std::string& path);

// Whether folder (an empty path for the current one) holds an entry spelled exactly name, as its
// listing shows the entry: where names ignore case, a look-up of "derby-1.tac" finds "Derby-1.tac"
// but the listing shows only the latter.
bool FolderListsName(const Path& folder, const std::string& name);

}  // namespace velloquin
