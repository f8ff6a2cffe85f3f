#include "MatchList.h"

#include <algorithm>
#include <iterator>
#include <set>

#include "FileIdentity.h"
#include "FolderNames.h"
#include "FolderRead.h"
#include "velloquin/Path.h"

namespace velloquin {

namespace {

// The matches and folders a run has reached, so that each is read once however often and in
// whatever spelling it is named: by file identity, or, where none can be found (a name that
// names nothing, which the scan then reports), by the name itself.
class Reached {
public:
    // Whether path is reached for the first time.
    bool first(const std::string& path) {
        if (const std::optional<FileIdentity> identity = IdentityOf(OpenablePath(path))) {
            return m_identities.insert(*identity).second;
        }
        return m_names.insert(path).second;
    }

private:
    std::set<FileIdentity> m_identities;
    std::set<std::string> m_names;
};

struct MatchWalk {
    std::vector<std::string> matches;
    Reached reached;
    const OnMatchListProblem& onProblem;

    void addMatch(const std::string& path) {
        if (reached.first(path)) {
            matches.push_back(path);
        }
    }

    void addMatchesUnder(const Path& folder) {
        std::vector<FolderEntry> entries;
        if (const std::optional<std::string> failure =
                ListFolder(folder, [&](const FolderEntry& entry) { entries.push_back(entry); })) {
            onProblem({folder.string(), "cannot read the folder; " + *failure});
        }
        std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) {
            return CaseBlindLess(a.name, b.name);
        });
        for (const FolderEntry& entry : entries) {
            const Path path = folder / entry.name;
            if (entry.kind == EntryKind::Folder) {
                if (reached.first(path.string())) {
                    addMatchesUnder(path);
                }
            } else if (entry.kind == EntryKind::File && IsMatchFileName(entry.name)) {
                addMatch(path.string());
            }
        }
    }

    void addMatchesOf(const std::string& name) {
        if (!IsFolder(name)) {
            addMatch(name);
        } else if (reached.first(name)) {
            addMatchesUnder(Path(name));
        }
    }
};

}  // namespace

bool IsMatchFileName(std::string_view name) {
    return HasExtension(name, kMatchExtension);
}

std::vector<std::string> FindMatches(const std::vector<std::string>& typed,
                                     const std::vector<std::string>& listed,
                                     const OnMatchListProblem& onProblem) {
    MatchWalk walk{{}, {}, onProblem};
    for (const std::string& name : typed) {
        const std::optional<std::vector<std::string>> expanded = ExpandWildcards(name);
        if (!expanded) {
            walk.addMatchesOf(name);
        } else if (expanded->empty()) {
            onProblem({name, "no file matches"});
        } else {
            for (const std::string& each : *expanded) {
                walk.addMatchesOf(each);
            }
        }
    }
    for (const std::string& name : listed) {
        walk.addMatchesOf(name);
    }
    return std::move(walk.matches);
}

std::vector<std::string> ReadNameList(std::istream& list, bool nulSeparated) {
    std::vector<std::string> names;
    const std::string text{std::istreambuf_iterator<char>(list), std::istreambuf_iterator<char>()};
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    std::size_t start = text.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
    const char separator = nulSeparated ? '\0' : '\n';
    while (start < text.size()) {
        std::size_t end = text.find(separator, start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string name = text.substr(start, end - start);
        if (!nulSeparated && name.ends_with('\r')) {
            name.pop_back();
        }
        if (!name.empty()) {
            names.push_back(std::move(name));
        }
        start = end + 1;
    }
    return names;
}

bool WildcardMatches(std::wstring_view pattern, std::wstring_view name) {
    // The classic greedy match with one point to come back to: the last '*' seen.
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t star = std::wstring_view::npos;
    std::size_t resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == L'?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == L'*') {
            star = p++;
            resume = n;
        } else if (star != std::wstring_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == L'*') {
        ++p;
    }
    return p == pattern.size();
}

}  // namespace velloquin
