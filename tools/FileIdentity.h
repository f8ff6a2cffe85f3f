#pragma once

// Which file a path names, as the system tells files apart: paths that reach one file through
// links or other spellings have the same identity.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>

namespace velloquin {

struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t file = 0;

    auto operator<=>(const FileIdentity&) const = default;
};

// The identity of the file at path (a core path: UTF-8 on Windows), links followed; nothing
// when no file can be found there.
std::optional<FileIdentity> IdentityOf(const std::string& path);

}  // namespace velloquin
