#pragma once

// Which matches a run reads, from the names a player gives: a file as it is named, a folder as
// the match files under it, and on Windows a name whose last part holds wildcards as the files
// and folders it matches, since Windows shells leave wildcards to the program.

#include <cstddef>
#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velloquin {

// A name that gave no match: a folder that cannot be read or holds no match, a pattern that
// matches nothing.
struct MatchListProblem {
    enum class Kind {
        Unreadable,    // the name could not be read or listed
        HoldsNoMatch,  // a folder named that holds no match at all
    };
    std::string name;
    std::string cause;  // in a few words: "permission denied", "no file matches"
    Kind kind = Kind::Unreadable;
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
// is first met. A folder named that holds no match, in it or in its subfolders, is a problem,
// and so on Windows is a typed name with wildcards before its last part.
std::vector<std::string> FindMatches(const std::vector<std::string>& typed,
                                     const std::vector<std::string>& listed,
                                     const OnMatchListProblem& onProblem);

// What a list of names (-T FILE) held: its names, the lines whose names could not be read as
// text, and, where reading stopped early, why.
struct ListedNames {
    std::vector<std::string> names;
    std::vector<MatchListProblem> problems;  // name: "line N"; cause: why it was skipped
    std::optional<std::string> failure;      // the list is none: a line or the whole too long
};

// The limits of a list: a line longer than any path a system opens, or more names than any
// collection holds, is no list of names (a device, a binary file named by mistake).
inline constexpr std::size_t kMaxListedNameBytes = std::size_t{32} * 1024;
inline constexpr std::size_t kMaxListBytes = std::size_t{256} * 1024 * 1024;

// The names in a list, read a line at a time: one a line (a line ending in CR LF as well), or
// each ended by a NUL byte when nulSeparated, as find -print0 writes them. Empty names are
// skipped. A list is UTF-8, with or without a byte order mark, or UTF-16 with its mark (cmd's
// /u, PowerShell 5.1's >); on Windows a list without a mark that is not UTF-8 is in a code page
// (NameInCodePage). Reading stops at a line longer than kMaxListedNameBytes or a list longer
// than kMaxListBytes.
ListedNames ReadNameList(std::istream& list, bool nulSeparated);

// A name of a list without a byte order mark that is not valid UTF-8, in UTF-8: on Windows read
// in the console's code page (what cmd's dir /b > list.txt writes) or, where only that names a
// file, in the ANSI code page (Notepad's "ANSI"); nothing where neither page holds it. Elsewhere
// the name as it is: names are bytes.
std::optional<std::string> NameInCodePage(std::string_view bytes);

// Whether name matches pattern, '*' standing for any run of characters and '?' for any one;
// characters are compared as they are (a caller that ignores case folds both first).
bool WildcardMatches(std::wstring_view pattern, std::wstring_view name);

// On Windows, the names of the entries that a name whose last part holds '*' or '?' matches,
// ignoring case, in the case-blind order of the names; nothing for a name without wildcards.
// Elsewhere always nothing: the shell has expanded them.
std::optional<std::vector<std::string>> ExpandWildcards(const std::string& name);

// On Windows, whether a name holds '*' or '?' before its last part ("C:\Saves\*\*.pkm"), which
// no Windows file name holds and ExpandWildcards does not expand. Elsewhere always false: the
// shell has expanded them, and a file name may hold both.
bool HasWildcardsInAFolderPart(const std::string& name);

}  // namespace velloquin
