#include "Batch.h"

#include <algorithm>
#include <functional>
#include <map>
#include <new>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "FileIdentity.h"
#include "Fingerprint.h"
#include "KnownTactics.h"
#include "PlainWords.h"
#include "ProgressLine.h"
#include "velloquin/ErrorText.h"
#include "velloquin/MatchScan.h"
#include "velloquin/Path.h"
#include "velloquin/TacticFile.h"

namespace velloquin {

namespace {

// DIR/Derby-k.tac for tactic k of some/path/Derby.pkm, chosen with its extension: a DIR or stem
// that holds ".tac" would otherwise keep the name rule from adding it and cut "-k" short in the
// tactic name.
Path defaultName(const Options& options, const std::string& match, int slot) {
    const std::string name = Path(match).stem() + "-" + std::to_string(slot) + ".tac";
    return options.directory.value_or(Path()) / name;
}

// "3 matches", "1 match".
std::string counted(std::size_t count, std::string_view one, std::string_view many) {
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// The escape of a control character inside $'...': C's letter where it has one, else octal.
std::string controlEscape(unsigned char c) {
    constexpr std::string_view kLetters = "abtnvfr";
    if (c >= '\a' && c <= '\r') {
        return std::string{'\\', kLetters[c - '\a']};
    }
    return std::string{'\\', static_cast<char>('0' + (c >> 6)),
                       static_cast<char>('0' + ((c >> 3) & 7)), static_cast<char>('0' + (c & 7))};
}

// How many bytes the valid UTF-8 character at `at` takes; 0 when the byte there starts none
// (a stray continuation byte, an overlong form, a surrogate, a sequence cut short).
std::size_t utf8Length(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    unsigned char low = 0x80;  // the range of the second byte
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (at + length > text.size() || byte(1) < low || byte(1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if ((byte(i) & 0xC0U) != 0x80U) {
            return 0;
        }
    }
    return length;
}

// Bytes that would act on a terminal or that it could not show: C0 controls, DEL, the C1
// controls as UTF-8 codes them (C2 80 to C2 9F; a lone 9B is a C1 control too on some
// terminals), and any byte that starts no valid UTF-8 character. Returns how many bytes the
// escape at `at` takes, 0 for none.
std::size_t controlLength(std::string_view text, std::size_t at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x20 || byte == 0x7F) {
        return 1;
    }
    const bool c1 = byte == 0xC2 && at + 1 < text.size() &&
                    static_cast<unsigned char>(text[at + 1]) >= 0x80 &&
                    static_cast<unsigned char>(text[at + 1]) <= 0x9F;
    if (c1) {
        return 2;
    }
    return utf8Length(text, at) == 0 ? 1 : 0;
}

// A name as ls shows it on a terminal when it holds control characters: quoted for the shell,
// each run of controls written as $'\n'. Any other name is shown as it is.
std::string shellEscaped(std::string_view name) {
    bool hasControl = false;
    for (std::size_t at = 0; at < name.size() && !hasControl; at += utf8Length(name, at)) {
        hasControl = controlLength(name, at) != 0;
    }
    if (!hasControl) {
        return std::string(name);
    }
    std::string shown = "'";
    bool inEscape = false;
    for (std::size_t at = 0; at < name.size();) {
        const std::size_t length = controlLength(name, at);
        if (length != 0 && !inEscape) {
            shown += "'$'";
        } else if (length == 0 && inEscape) {
            shown += "''";
        }
        inEscape = length != 0;
        if (inEscape) {
            for (std::size_t i = 0; i < length; ++i) {
                shown += controlEscape(static_cast<unsigned char>(name[at + i]));
            }
            at += length;
        } else {
            const std::size_t size = utf8Length(name, at);
            shown += name[at] == '\'' ? std::string("'\\''") : std::string(name.substr(at, size));
            at += size;
        }
    }
    shown += "'";
    if (shown.starts_with("''")) {
        shown.erase(0, 2);
    }
    if (shown.ends_with("''") && !shown.ends_with("\\''")) {
        shown.erase(shown.size() - 2);
    }
    return shown;
}

// The name with its ASCII letters in lower case and every other character as one placeholder:
// names that a file system ignoring case takes for one name share this key.
std::string caseBlindKey(std::string_view name) {
    std::string key;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            key += static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte - 'A' + 'a' : byte);
        } else if ((byte & 0xC0U) != 0x80U) {
            key += '\x80';
        }
    }
    return key;
}

// The folder as the system names it: "." for the current folder, whose Path is empty.
std::string folderName(const Path& folder) {
    return folder.string().empty() ? "." : folder.string();
}

bool sameFolder(const Path& a, const Path& b) {
    if (a == b) {
        return true;
    }
    const std::optional<FileIdentity> identity = IdentityOf(folderName(a));
    return identity && identity == IdentityOf(folderName(b));
}

// The files this run has written: by identity, so that another spelling of a path or a link
// to one is the same file; and by folder and name, for file systems whose identities change
// from one look-up to the next (exFAT and others through FUSE), where the same name in the same
// folder, or one the folder takes for it because it ignores case, is the same file.
class WrittenFiles {
public:
    void add(const Path& file, const std::string& match) {
        if (const std::optional<FileIdentity> identity = IdentityOf(file.string())) {
            m_writers.emplace(*identity, match);
        }
        m_byName[caseBlindKey(file.fileName())].push_back({file, match});
    }

    // The match whose tactic was written to file earlier in this run, if any.
    [[nodiscard]] std::optional<std::string> writerOf(const Path& file) const {
        if (const std::optional<FileIdentity> identity = IdentityOf(file.string())) {
            if (const auto writer = m_writers.find(*identity); writer != m_writers.end()) {
                return writer->second;
            }
        }
        const auto written = m_byName.find(caseBlindKey(file.fileName()));
        if (written == m_byName.end()) {
            return std::nullopt;
        }
        for (const Written& earlier : written->second) {
            if (sameFolder(earlier.file.folder(), file.folder()) &&
                (earlier.file.fileName() == file.fileName() ||
                 foundAs(file, earlier.file.fileName()))) {
                return earlier.match;
            }
        }
        return std::nullopt;
    }

private:
    struct Written {
        Path file;
        std::string match;
    };

    // Whether the folder finds a file under the name asked for although it lists it only under
    // the name written: it ignores case.
    static bool foundAs(const Path& asked, const std::string& written) {
        return IdentityOf(asked.string()) && !FolderListsName(asked.folder(), asked.fileName()) &&
               FolderListsName(asked.folder(), written);
    }

    std::map<FileIdentity, std::string> m_writers;
    std::map<std::string, std::vector<Written>> m_byName;
};

// What a run did, for its summary line.
struct Counts {
    std::size_t matchesRead = 0;  // scanned to their end
    std::size_t found = 0;        // requested tactics found
    std::size_t written = 0;
    std::size_t present = 0;  // found again (--unique), not written
    std::size_t failed = 0;   // failures reported
};

class Batch {
public:
    Batch(const Options& options, std::ostream& out, std::ostream& err, Terminals terminals)
        : m_options(options),
          m_out(out),
          m_err(err),
          m_terminals(terminals),
          m_progress(err, out, terminals.errColumns) {}

    int run() {
        if (m_options.unique) {
            m_known.addFolder(m_options.directory.value_or(Path()));
        }
        const std::size_t total = m_options.matches.size();
        for (std::size_t done = 0; done < total; ++done) {
            const std::string& match = m_options.matches[done];
            m_progress.show(done, total, shellEscaped(match));
            if (const std::optional<std::string> failure = failureOf([&] { runMatch(match); })) {
                fail(match, *failure);
            }
        }
        m_progress.clear();
        if (total > 1 && !m_options.quiet) {
            printSummary();
        }
        return m_counts.failed != 0 ? 1 : 0;
    }

private:
    // The one place where failures are caught; returns the message to show, naming file when
    // the failure is about writing it. Whatever the failure, even one the core does not
    // foresee such as memory running out, it ends as one message and the batch goes on.
    std::optional<std::string> failureOf(const std::function<void()>& step,
                                         const std::string& file = {}) {
        const std::string prefix = file.empty() ? std::string() : errName(file) + ": ";
        try {
            step();
        } catch (const DestinationExistsError&) {
            return errName(file) + " already exists (use --force to replace it)";
        } catch (const ExtractionError& error) {
            return prefix + WithPlainWords(error.what(), file);
        } catch (const std::bad_alloc&) {
            return prefix + "Out of memory";
        } catch (const std::exception& error) {
            return prefix + error.what();
        }
        return std::nullopt;
    }

    // The scan's messages end with the match's name ("Cannot open file NAME"), which is shown
    // there as everywhere else on standard error.
    [[nodiscard]] std::string withMatchShown(std::string message, const std::string& match) const {
        if (message.ends_with(match)) {
            message.replace(message.size() - match.size(), match.size(), errName(match));
        }
        return message;
    }

    // The streams, with the progress line cleared first so that nothing is written over it.
    std::ostream& out() {
        m_progress.clear();
        return m_out;
    }

    std::ostream& err() {
        m_progress.clear();
        return m_err;
    }

    [[nodiscard]] std::string outName(std::string_view name) const {
        return m_terminals.out ? shellEscaped(name) : std::string(name);
    }

    [[nodiscard]] std::string errName(std::string_view name) const {
        return m_terminals.err ? shellEscaped(name) : std::string(name);
    }

    // Tactics captured before a failing scan are still listed or written, as the desktop
    // program lets them be saved; the scan's error follows them.
    void runMatch(const std::string& match) {
        std::vector<FoundTactic> found;
        const std::optional<std::string> scanFailure = failureOf([&] {
            FindTactics(match, [&](const FoundTactic& tactic) { found.push_back(tactic); });
        });
        bool anyWanted = false;
        for (const FoundTactic& tactic : found) {
            if (!m_options.tactic || *m_options.tactic == tactic.slot) {
                anyWanted = true;
                ++m_counts.found;
                if (m_options.list) {
                    list(match, tactic);
                } else {
                    write(match, tactic);
                }
            }
        }
        if (scanFailure) {
            fail(match, withMatchShown(*scanFailure, match));
            return;
        }
        ++m_counts.matchesRead;
        if (m_options.tactic && !anyWanted) {
            fail(match, "tactic " + std::to_string(*m_options.tactic) + " not found");
        } else if (found.empty() && m_options.list) {
            out() << outName(match) << ": no tactic found\n";
        } else if (found.empty()) {
            fail(match, "no tactic found");
        }
    }

    // With --unique a tactic listed before, or found in the destination folder, is marked as
    // the same as the first of them.
    void list(const std::string& match, const FoundTactic& tactic) {
        std::string sameAs;
        if (m_options.unique) {
            if (const TacticHome* home = m_known.find(tactic.block)) {
                sameAs = ", same as " + shown(*home);
                ++m_counts.present;
            } else {
                m_known.add(tactic.block, TacticHome{{}, match, tactic.slot});
            }
        }
        out() << outName(match) << ": tactic " << tactic.slot << " at offset " << tactic.offset
              << ", fingerprint " << FingerprintText(FingerprintOf(tactic.block)) << sameAs << '\n';
    }

    [[nodiscard]] std::string shown(const TacticHome& home) const {
        return home.file.empty()
                   ? "tactic " + std::to_string(home.slot) + " of " + outName(home.match)
                   : outName(home.file);
    }

    // A tactic is known once its file is written: one whose save failed is tried again from
    // the next match that holds it.
    void write(const std::string& match, const FoundTactic& tactic) {
        if (const TacticHome* home = m_options.unique ? m_known.find(tactic.block) : nullptr) {
            ++m_counts.present;
            if (!m_options.quiet) {
                out() << outName(match) << ": tactic " << tactic.slot << " is the same as "
                      << shown(*home) << ", not written\n";
            }
            return;
        }
        const std::string chosen =
            m_options.output.value_or(defaultName(m_options, match, tactic.slot)).string();
        const Path file(DestinationFromChosenName(chosen).path);
        // --force replaces what was there before the run, never what the run itself wrote.
        if (const std::optional<std::string> writer = m_written.writerOf(file)) {
            fail(match, errName(file.string()) + ": already written from " + errName(*writer) +
                            " in this run, not replaced");
            return;
        }
        const ExistingFile existing = m_options.force ? ExistingFile::Replace : ExistingFile::Keep;
        std::optional<TacticDestination> saved;
        const std::optional<std::string> failure = failureOf(
            [&] {
                saved = SaveTactic(
                    tactic.block, [&] { return chosen; }, existing);
            },
            file.string());
        if (failure) {
            fail(match, *failure);
            return;
        }
        m_written.add(Path(saved->path), match);
        ++m_counts.written;
        if (m_options.unique) {
            m_known.add(tactic.block, TacticHome{saved->path, {}, 0});
        }
        if (!m_options.quiet) {
            out() << outName(match) << ": tactic " << tactic.slot << " -> " << outName(saved->path)
                  << " (tactic name \"" << outName(StoredTacticName(saved->tacticName)) << "\")\n";
        }
    }

    // message names files already in the form standard error shows them.
    void fail(const std::string& match, const std::string& message) {
        err() << "pkm2tac: " << errName(match) << ": " << WithFullStop(message) << '\n';
        ++m_counts.failed;
    }

    void printSummary() {
        err() << "pkm2tac: " << counted(m_counts.matchesRead, "match", "matches") << " read, "
              << counted(m_counts.found, "tactic", "tactics") << " found, " << m_counts.written
              << " written, " << m_counts.present << " already present, " << m_counts.failed
              << " failed.\n";
    }

    const Options& m_options;
    std::ostream& m_out;
    std::ostream& m_err;
    Terminals m_terminals;
    WrittenFiles m_written;
    KnownTactics m_known;
    ProgressLine m_progress;
    Counts m_counts;
};

}  // namespace

int RunBatch(const Options& options, std::ostream& out, std::ostream& err, Terminals terminals) {
    return Batch(options, out, err, terminals).run();
}

}  // namespace velloquin
