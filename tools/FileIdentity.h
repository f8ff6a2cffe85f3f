#pragma once

// Which file a path names, as the system tells files apart: paths that reach one file through
// links or other spellings have the same identity.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

namespace velloquin {

struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t file = 0;

    friend bool operator<(const FileIdentity& a, const FileIdentity& b) {
        return std::tie(a.volume, a.file) < std::tie(b.volume, b.file);
    }
};

// The identity of the file at path (a core path: UTF-8 on Windows), links followed; nothing
// when no file can be found there.
std::optional<FileIdentity> IdentityOf(const std::string& path);

}  // namespace velloquin
