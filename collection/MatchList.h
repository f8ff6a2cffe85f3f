#pragma once

// Which matches a run reads, from the names a player gives: a file as it is named, a folder as
// the match files under it, and on Windows a name whose last part holds wildcards as the files
// and folders it matches, since Windows shells leave wildcards to the program.

#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velloquin {

// A name that gave no match: a folder that cannot be read, a pattern that matches nothing.
struct MatchListProblem {
    std::string name;
    std::string cause;  // in a few words: "permission denied", "no file matches"
};

using OnMatchListProblem = std::function<void(const MatchListProblem&)>;

// Whether a file's name is a match's: it ends in ".pkm", in any case.
bool IsMatchFileName(std::string_view name);

// The matches names stand for, typed names first, then listed ones: a name that is no folder is
// taken as it is (the scan tells if it is no match); a folder is searched with its subfolders for
// files whose names end in ".pkm" (any case), entries taken in one case-blind order
// (CaseBlindLess), links to folders not followed. On Windows, '*' and '?' in a typed name's last
// part match any run of characters and any one character, ignoring case, in the same order;
// listed names are taken as they are. A match or folder reached again (named twice, in another
// spelling, inside a folder given too, through a link) is left out: each is read once, where it
// is first met.
std::vector<std::string> FindMatches(const std::vector<std::string>& typed,
                                     const std::vector<std::string>& listed,
                                     const OnMatchListProblem& onProblem);

// The names in a list: one a line (a line ending in CR LF as well), or each ended by a NUL byte
// when nulSeparated, as find -print0 writes them. Empty names are skipped, and so is a UTF-8
// byte order mark at the start.
std::vector<std::string> ReadNameList(std::istream& list, bool nulSeparated);

// Whether name matches pattern, '*' standing for any run of characters and '?' for any one;
// characters are compared as they are (a caller that ignores case folds both first).
bool WildcardMatches(std::wstring_view pattern, std::wstring_view name);

// On Windows, the names of the entries that a name whose last part holds '*' or '?' matches,
// ignoring case, in the case-blind order of the names; nothing for a name without wildcards.
// Elsewhere always nothing: the shell has expanded them.
std::optional<std::vector<std::string>> ExpandWildcards(const std::string& name);

}  // namespace velloquin
