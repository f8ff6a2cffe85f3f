#include "MatchList.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <set>
#include <string>
#include <variant>

#include "FileIdentity.h"
#include "FolderNames.h"
#include "FolderRead.h"
#include "velloquin/Path.h"
#include "velloquin/Utf8.h"

namespace velloquin {

namespace {

// The matches and folders a run has reached, so that each is read once however often and in
// whatever spelling it is named: by file identity, or, where none can be found (a name that
// names nothing, which the scan then reports), by the name itself.
class Reached {
public:
    // Whether path is reached for the first time.
    bool first(const std::string& path) { return m_reached.insert(keyOf(path)).second; }

    // Notes that the folder at path holds a match, so that a folder reached again through
    // another name is not taken for one without matches.
    void noteHoldsMatches(const std::string& path) { m_holdingMatches.insert(keyOf(path)); }

    [[nodiscard]] bool holdsMatches(const std::string& path) const {
        return m_holdingMatches.contains(keyOf(path));
    }

private:
    using Key = std::variant<FileIdentity, std::string>;

    static Key keyOf(const std::string& path) {
        if (const std::optional<FileIdentity> identity = IdentityOf(OpenablePath(path))) {
            return *identity;
        }
        return path;
    }

    std::set<Key> m_reached;
    std::set<Key> m_holdingMatches;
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

    // Returns whether the folder holds a match, in it or in a subfolder, read now or before.
    bool addMatchesUnder(const Path& folder) {
        std::vector<FolderEntry> entries;
        if (const std::optional<std::string> failure =
                ListFolder(folder, [&](const FolderEntry& entry) { entries.push_back(entry); })) {
            onProblem({folder.string(), "cannot read the folder; " + *failure});
        }
        std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) {
            return CaseBlindLess(a.name, b.name);
        });
        bool holdsMatches = false;
        for (const FolderEntry& entry : entries) {
            const Path path = folder / entry.name;
            if (entry.kind == EntryKind::Folder) {
                const bool holds = reached.first(path.string())
                                       ? addMatchesUnder(path)
                                       : reached.holdsMatches(path.string());
                holdsMatches = holdsMatches || holds;
            } else if (entry.kind == EntryKind::File && IsMatchFileName(entry.name)) {
                addMatch(path.string());
                holdsMatches = true;
            }
        }
        if (holdsMatches) {
            reached.noteHoldsMatches(folder.string());
        }
        return holdsMatches;
    }

    // A folder named that holds no match at all is a dead end worth a word: the player asked
    // for matches there (a folder of tactics named by mistake, a season not yet played).
    void addMatchesOf(const std::string& name) {
        if (!IsFolder(name)) {
            addMatch(name);
        } else if (reached.first(name) && !addMatchesUnder(Path(name))) {
            onProblem({name,
                       std::string("no match (").append(kMatchExtension).append(") in the folder"),
                       MatchListProblem::Kind::HoldsNoMatch});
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
        if (HasWildcardsInAFolderPart(name)) {
            onProblem({name, "wildcards work only in the last part of a name"});
            continue;
        }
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

namespace {

enum class ListCoding { Bytes, Utf8WithMark, Utf16Little, Utf16Big };

// Appends code point c (at most U+10FFFF) as UTF-8.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
        return;
    }
    const int continuations = c < 0x800 ? 1 : c < 0x10000 ? 2 : 3;
    constexpr unsigned char kLeads[] = {0, 0xC0, 0xE0, 0xF0};
    out += static_cast<char>(kLeads[continuations] | (c >> (6 * continuations)));
    for (int i = continuations - 1; i >= 0; --i) {
        out += static_cast<char>(0x80 | ((c >> (6 * i)) & 0x3F));
    }
}

bool isValidUtf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Character character = Utf8CharacterAt(text, at);
        if (!character.codePoint) {
            return false;
        }
        at += character.size;
    }
    return true;
}

// UTF-16 units to UTF-8; nothing for a surrogate without its pair.
std::optional<std::string> utf8FromUtf16(std::u16string_view units) {
    std::string text;
    for (std::size_t at = 0; at < units.size(); ++at) {
        char32_t c = units[at];
        if (c >= 0xD800 && c <= 0xDBFF && at + 1 < units.size() && units[at + 1] >= 0xDC00 &&
            units[at + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[++at] - 0xDC00);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            return std::nullopt;
        }
        appendUtf8(text, c);
    }
    return text;
}

class ListReader {
public:
    ListReader(std::istream& list, bool nulSeparated)
        : m_in(*list.rdbuf()), m_separator(nulSeparated ? 0 : '\n') {}

    ListedNames read() {
        m_coding = codingByMark();
        const std::size_t unitSize =
            m_coding == ListCoding::Utf16Little || m_coding == ListCoding::Utf16Big ? 2 : 1;
        std::u16string line;  // a line's units: bytes, or UTF-16 units
        for (std::optional<char16_t> unit = next(); unit; unit = next()) {
            if (m_read > kMaxListBytes) {
                m_result.failure = "the list is longer than the " +
                                   std::to_string(kMaxListBytes / (std::size_t{1024} * 1024)) +
                                   " MiB a list of names may take";
                return std::move(m_result);
            }
            if (*unit != m_separator) {
                if (line.size() * unitSize >= kMaxListedNameBytes) {
                    m_result.failure = "line " + std::to_string(m_line) + " is longer than the " +
                                       std::to_string(kMaxListedNameBytes) +
                                       " bytes a name may take";
                    return std::move(m_result);
                }
                line += *unit;
                continue;
            }
            endLine(line);
        }
        endLine(line);
        return std::move(m_result);
    }

private:
    // Reads a byte order mark; bytes read that begin none are held for the first line.
    ListCoding codingByMark() {
        const auto take = [&] {
            const int byte = m_in.sbumpc();
            if (byte != std::char_traits<char>::eof()) {
                ++m_read;
                m_held += static_cast<char16_t>(byte);
            }
        };
        const auto heldIs = [&](std::u16string_view mark) {
            while (m_held.size() < mark.size() && m_in.sgetc() != std::char_traits<char>::eof()) {
                take();
                if (!mark.starts_with(m_held)) {
                    return false;
                }
            }
            return m_held == mark;
        };
        ListCoding coding = ListCoding::Bytes;
        if (heldIs(u"\xEF\xBB\xBF")) {
            coding = ListCoding::Utf8WithMark;
        } else if (heldIs(u"\xFF\xFE")) {
            coding = ListCoding::Utf16Little;
        } else if (heldIs(u"\xFE\xFF")) {
            coding = ListCoding::Utf16Big;
        }
        if (coding != ListCoding::Bytes) {
            m_held.clear();
        }
        return coding;
    }

    // The next unit: a byte, or a UTF-16 unit; nothing at the end (a byte left over from UTF-16
    // included).
    std::optional<char16_t> next() {
        if (!m_held.empty()) {
            const char16_t held = m_held.front();
            m_held.erase(0, 1);
            return held;
        }
        const int first = m_in.sbumpc();
        if (first == std::char_traits<char>::eof()) {
            return std::nullopt;
        }
        ++m_read;
        if (m_coding != ListCoding::Utf16Little && m_coding != ListCoding::Utf16Big) {
            return static_cast<char16_t>(first);
        }
        const int second = m_in.sbumpc();
        if (second == std::char_traits<char>::eof()) {
            return std::nullopt;
        }
        ++m_read;
        return m_coding == ListCoding::Utf16Little ? static_cast<char16_t>(first | second << 8)
                                                   : static_cast<char16_t>(first << 8 | second);
    }

    void endLine(std::u16string& line) {
        if (m_separator == '\n' && !line.empty() && line.back() == u'\r') {
            line.pop_back();
        }
        if (!line.empty()) {
            if (std::optional<std::string> name = decoded(line)) {
                m_result.names.push_back(std::move(*name));
            } else {
                m_result.problems.push_back(
                    {"line " + std::to_string(m_line), std::string(undecodable())});
            }
        }
        line.clear();
        ++m_line;
    }

    [[nodiscard]] std::optional<std::string> decoded(const std::u16string& line) const {
        if (m_coding == ListCoding::Utf16Little || m_coding == ListCoding::Utf16Big) {
            return utf8FromUtf16(line);
        }
        std::string bytes(line.begin(), line.end());
        if (isValidUtf8(bytes)) {
            return bytes;
        }
        return NameInCodePage(bytes);
    }

    [[nodiscard]] std::string_view undecodable() const {
        return m_coding == ListCoding::Bytes || m_coding == ListCoding::Utf8WithMark
                   ? "the name is neither UTF-8 nor in a code page of this system"
                   : "the name is not valid UTF-16";
    }

    std::streambuf& m_in;
    char16_t m_separator;
    ListCoding m_coding = ListCoding::Bytes;
    std::u16string m_held;  // bytes read while looking for a mark that was none
    std::size_t m_read = 0;
    std::size_t m_line = 1;
    ListedNames m_result;
};

}  // namespace

ListedNames ReadNameList(std::istream& list, bool nulSeparated) {
    return ListReader(list, nulSeparated).read();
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
