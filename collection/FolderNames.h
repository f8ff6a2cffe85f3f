#pragma once

// The names of the destination folder, listed once, as the first answer to "is this name
// free?" for the names the program chooses. Under Wine, looking up a name that is not there
// reads the whole folder (Wine compares the names itself, ignoring case): in a collection of
// 10,000 tactic files, one folder read for every free name tried. A folder on Windows finds a
// name in its index. A name the listing does not hold is tried at once, since the save never
// replaces a file it was not told to; one it holds is looked up as before.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "velloquin/Path.h"

namespace velloquin {

// The key under which names that a file system ignoring case takes for one name meet: ASCII
// letters in lower case, every other character as one placeholder.
std::string CaseBlindKey(std::string_view name);

class FolderNames {
public:
    explicit FolderNames(Path folder) : m_folder(std::move(folder)) {}

    // Whether name may be taken in the folder: it was there when the folder was listed (at the
    // first question), a name of the same key was, or it was noted since. Always true when the
    // folder could not be listed.
    [[nodiscard]] bool mayBeTaken(std::string_view name);

    // Notes a name the run has given a file in the folder.
    void note(std::string_view name);

private:
    Path m_folder;
    bool m_listed = false;
    std::optional<std::unordered_set<std::string>> m_keys;  // nothing: the listing failed
};

}  // namespace velloquin
