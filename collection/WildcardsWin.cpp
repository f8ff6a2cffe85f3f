#include <windows.h>

#include <algorithm>

#include "FolderNames.h"
#include "FolderRead.h"
#include "MatchList.h"
#include "velloquin/Path.h"
#include "velloquin/WideText.h"

namespace velloquin {

namespace {

// Upper case as Windows compares file names, so that "*.PKM" matches "Derby.pkm".
std::wstring foldedCase(std::wstring text) {
    if (!text.empty()) {
        CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
    }
    return text;
}

}  // namespace

// Split as a Path, so that "saves/*.pkm" looks in saves as "saves\*.pkm" does: Windows takes
// either slash, and the examples players copy use the forward one.
std::optional<std::vector<std::string>> ExpandWildcards(const std::string& name) {
    const Path path(name);
    const std::string lastPart = path.fileName();
    if (lastPart.find_first_of("*?") == std::string::npos) {
        return std::nullopt;
    }
    const std::wstring pattern = foldedCase(WideText(lastPart));
    const Path folder = path.folder();
    std::vector<std::string> matched;
    ListFolder(folder, [&](const FolderEntry& entry) {
        if (entry.kind != EntryKind::Other &&
            WildcardMatches(pattern, foldedCase(WideText(entry.name)))) {
            matched.push_back(entry.name);
        }
    });
    std::sort(matched.begin(), matched.end(), CaseBlindLess);
    std::vector<std::string> names;
    names.reserve(matched.size());
    for (const std::string& entryName : matched) {
        names.push_back((folder / entryName).string());
    }
    return names;
}

// The '?' of a long path's prefix (\\?\C:\...) is no wildcard.
bool HasWildcardsInAFolderPart(const std::string& name) {
    constexpr std::string_view kLongPathPrefix = "\\\\?\\";
    const std::string folder = Path(name).folder().string();
    const std::size_t from = folder.starts_with(kLongPathPrefix) ? kLongPathPrefix.size() : 0;
    return folder.find_first_of("*?", from) != std::string::npos;
}

}  // namespace velloquin
