#include "MatchList.h"

#include <algorithm>
#include <iterator>

#include "FolderRead.h"
#include "velloquin/Path.h"

namespace velloquin {

namespace {

void addMatchesUnder(const Path& folder, std::vector<std::string>& matches,
                     const OnMatchListProblem& onProblem) {
    std::vector<FolderEntry> entries;
    if (const std::optional<std::string> failure =
            ListFolder(folder, [&](const FolderEntry& entry) { entries.push_back(entry); })) {
        onProblem({folder.string(), "cannot read the folder; " + *failure});
    }
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    for (const FolderEntry& entry : entries) {
        const Path path = folder / entry.name;
        if (entry.kind == EntryKind::Folder) {
            addMatchesUnder(path, matches, onProblem);
        } else if (entry.kind == EntryKind::File && IsMatchFileName(entry.name)) {
            matches.push_back(path.string());
        }
    }
}

void addMatchesOf(const std::string& name, std::vector<std::string>& matches,
                  const OnMatchListProblem& onProblem) {
    if (IsFolder(name)) {
        addMatchesUnder(Path(name), matches, onProblem);
    } else {
        matches.push_back(name);
    }
}

}  // namespace

bool IsMatchFileName(std::string_view name) {
    return HasExtension(name, kMatchExtension);
}

std::vector<std::string> FindMatches(const std::vector<std::string>& names, bool expandWildcards,
                                     const OnMatchListProblem& onProblem) {
    std::vector<std::string> matches;
    for (const std::string& name : names) {
        const std::optional<std::vector<std::string>> expanded =
            expandWildcards ? ExpandWildcards(name) : std::nullopt;
        if (!expanded) {
            addMatchesOf(name, matches, onProblem);
        } else if (expanded->empty()) {
            onProblem({name, "no file matches"});
        } else {
            for (const std::string& each : *expanded) {
                addMatchesOf(each, matches, onProblem);
            }
        }
    }
    return matches;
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
