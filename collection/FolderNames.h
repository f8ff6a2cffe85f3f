#pragma once

// The names of the destination folder, listed once, as the answer to "is this name free?" for
// the names the program chooses. Under Wine, looking up a name that is not there reads the
// whole folder (Wine compares the names itself, ignoring case): in a collection of 10,000 tactic
// files, one folder read for every free name tried. A name the listing does not hold is tried at
// once, since the save never replaces a file it was not told to.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "velloquin/Path.h"

namespace velloquin {

// The key under which names that a file system ignoring case takes for one name meet: ASCII
// letters in lower case, every other character as one placeholder.
std::string CaseBlindKey(std::string_view name);

// The one order of names a run walks in, the same on every system and however the names were
// typed: ASCII letters compared without case, then, for names equal so, by their bytes.
bool CaseBlindLess(std::string_view a, std::string_view b);

// A name as file systems that ignore case compare it: ASCII, Latin-1, Latin Extended-A, Greek
// and Cyrillic letters in lower case, every other character as it is (a byte that is no UTF-8
// as a value of its own).
std::u32string CaseFolded(std::string_view name);

class FolderNames {
public:
    explicit FolderNames(Path folder) : m_folder(std::move(folder)) {}

    // The name the folder held when it was listed (at the first question), or that the run has
    // given a file since, that equals name case-blind: a name free on Linux but not once the
    // folder is copied to Windows or a FAT stick is not free. Where the folder could not be
    // listed, name itself if it is taken. Nothing where the name is free.
    [[nodiscard]] std::optional<std::string> holderOf(std::string_view name);

    // Notes a name the run has given a file in the folder.
    void note(std::string_view name);

private:
    Path m_folder;
    bool m_listed = false;
    // By CaseFolded name; nothing: the listing failed.
    std::optional<std::unordered_map<std::u32string, std::string>> m_names;
};

}  // namespace velloquin
