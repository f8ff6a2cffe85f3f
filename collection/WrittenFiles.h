#pragma once

// The files a run has written, so that it never takes one of them for a file that was there
// before it: by identity, so that another spelling of a path or a link to one is the same file;
// and by folder and name, for file systems whose identities change from one look-up to the
// next (exFAT and others through FUSE), where the same name in the same folder, or one the
// folder takes for it because it ignores case, is the same file.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "FileIdentity.h"
#include "velloquin/Path.h"

namespace velloquin {

class WrittenFiles {
public:
    // Notes that file was written from match.
    void add(const Path& file, const std::string& match);

    // The match whose tactic was written to file earlier in this run, if any.
    [[nodiscard]] std::optional<std::string> writerOf(const Path& file) const;

private:
    struct Written {
        Path file;
        std::string match;
    };

    std::map<FileIdentity, std::string> m_writers;
    std::map<std::string, std::vector<Written>> m_byName;
};

}  // namespace velloquin
