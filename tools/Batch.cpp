#include "Batch.h"

#include <filesystem>
#include <fstream>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "Collection.h"
#include "Fingerprint.h"
#include "FolderCheck.h"
#include "FolderLock.h"
#include "FolderRead.h"
#include "KnownTactics.h"
#include "MatchList.h"
#include "PlainWords.h"
#include "ProgressLine.h"
#include "RunReport.h"
#include "TacticNames.h"
#include "velloquin/ErrorText.h"
#include "velloquin/MatchScan.h"
#include "velloquin/Path.h"
#include "velloquin/TacticFile.h"
#include "velloquin/Utf8.h"

#ifdef _WIN32
#include "velloquin/WideText.h"
#endif

namespace velloquin {

namespace {

// A file the run would replace, but for --force.
constexpr std::string_view kExistsWithoutForce = "already exists (use --force to replace it)";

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

// Bytes that would act on a terminal or that it could not show: control characters (a lone 9B
// is a C1 control too on some terminals, and starts no UTF-8 character) and any byte that starts
// no valid UTF-8 character. Returns how many bytes the escape at `at` takes, 0 for none.
std::size_t controlLength(std::string_view text, std::size_t at) {
    if (const std::size_t control = ControlCharacterLength(text, at)) {
        return control;
    }
    return Utf8CharacterAt(text, at).codePoint ? 0 : 1;
}

// A name as ls shows it on a terminal when it holds control characters: quoted for the shell,
// each run of controls written as $'\n'. Any other name is shown as it is.
std::string shellEscaped(std::string_view name) {
    bool hasControl = false;
    for (std::size_t at = 0; at < name.size() && !hasControl;
         at += Utf8CharacterAt(name, at).size) {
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
            const std::size_t size = Utf8CharacterAt(name, at).size;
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

// A core path as the standard library opens it: on Windows from UTF-16, since the narrow form
// would go through the ANSI code page.
std::filesystem::path systemPath(const std::string& path) {
#ifdef _WIN32
    return {WidePath(path).value_or(std::wstring())};
#else
    return {path};
#endif
}

// What the names of a run's matches are: those typed on the command line, whose wildcards a
// Windows shell leaves to the program, and those of the lists, taken as they are.
struct MatchNames {
    std::vector<std::string> typed;
    std::vector<std::string> listed;
};

class Batch {
public:
    Batch(const Options& options, std::istream& in, std::ostream& out, std::ostream& err,
          Terminals terminals)
        : m_options(options),
          m_in(in),
          m_out(out),
          m_err(err),
          m_terminals(terminals),
          m_progress(err, out, options.quiet ? 0 : terminals.errColumns, terminals.clock),
          m_collector(rulesOf(options)) {}

    int run() {
        if (m_options.duplicates) {
            return listDuplicates(*m_options.duplicates);
        }
        // A destination that cannot take the files is found before a single match is read.
        if (m_options.directory) {
            const std::string& folder = m_options.directory->string();
            if (const std::optional<std::string> why =
                    m_options.list ? WhyNotAFolder(folder) : WhyFolderCannotTakeFiles(folder)) {
                failForDestination(*m_options.directory, *why);
                return kFailure;
            }
        }
        if (m_options.report && !reportMayBeWritten(*m_options.report)) {
            return kFailure;
        }
        std::optional<MatchNames> names = matchNames();
        if (!names) {
            return kFailure;
        }
        const std::vector<std::string> matches = matchesOf(*names);
        // Held until the run ends, so that the folder's tactics are read and written by this
        // run alone.
        FolderLock lock;
        if (!m_options.list && !lockDestination(lock)) {
            return kFailure;
        }
        if (const std::optional<std::string> failure = m_collector.readDestination(
                {{},
                 [&](const std::string& file) { passedOver(file); },
                 [&](const std::string& file, const std::string& cause) {
                     unreadable(file, cause);
                 }})) {
            failForDestination(m_options.directory.value_or(Path()),
                               "cannot read the folder; " + *failure);
            return kFailure;
        }
        std::size_t done = 0;
        for (; done < matches.size() && !interrupted(); ++done) {
            const std::string& match = matches[done];
            m_progress.show(done, matches.size(), shellEscaped(match));
            const MatchResult result = m_collector.collect(
                match, [&] { return !interrupted(); },
                [&](const TacticResult& tactic) { report(match, tactic); });
            reportEnd(match, result);
        }
        m_progress.clear();
        const bool cut = done < matches.size() || interrupted();
        if (m_options.report) {
            saveReport(*m_options.report);
        }
        if ((matches.size() > 1 || cut) && !m_options.quiet) {
            printSummary();
        }
        if (cut) {
            err() << "pkm2tac: interrupted after " << done << " of "
                  << counted(matches.size(), "match", "matches") << ".\n";
            return kExitInterrupted;
        }
        return m_anyFailed ? kFailure : 0;
    }

private:
    static constexpr int kFailure = 1;

    static CollectionRules rulesOf(const Options& options) {
        return {options.list,   options.unique, options.force,
                options.tactic, options.output, options.directory.value_or(Path())};
    }

    static std::string folderName(const Path& folder) { return OpenablePath(folder.string()); }

    std::optional<MatchNames> matchNames() {
        MatchNames names{m_options.matches, {}};
        for (const std::string& list : m_options.filesFrom) {
            std::optional<std::vector<std::string>> listed = readList(list);
            if (!listed) {
                return std::nullopt;
            }
            names.listed.insert(names.listed.end(), listed->begin(), listed->end());
        }
        return names;
    }

    std::optional<std::vector<std::string>> readList(const std::string& list) {
        if (list == "-") {
            return namesOf("standard input", ReadNameList(m_in, m_options.nullSeparated));
        }
        std::ifstream file;
        // A folder opens as a stream on some systems, and fails only when it is read.
        if (!IsFolder(list)) {
            file.open(systemPath(list), std::ios::binary);
        }
        if (!file.is_open()) {
            failAtOnce(list, ScanFailureInPlainWords(CannotOpenFileMessage(list), list));
            return std::nullopt;
        }
        return namesOf(list, ReadNameList(file, m_options.nullSeparated));
    }

    // A name that cannot be read is reported with its line, and the run goes on without it; a
    // list that is none ends the run before any match is read.
    std::optional<std::vector<std::string>> namesOf(const std::string& list, ListedNames listed) {
        for (const MatchListProblem& problem : listed.problems) {
            fail(list, problem.name + ": " + problem.cause);
        }
        if (listed.failure) {
            failAtOnce(list, *listed.failure);
            return std::nullopt;
        }
        return std::move(listed.names);
    }

    // A player's name for a tactic file is for one match, taken as it is named.
    std::vector<std::string> matchesOf(const MatchNames& names) {
        if (m_options.output) {
            return names.typed;
        }
        const auto onProblem = [&](const MatchListProblem& problem) {
            fail(problem.name, problem.cause);
        };
        return FindMatches(names.typed, names.listed, onProblem);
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

    [[nodiscard]] bool interrupted() const {
        return m_terminals.interrupted && m_terminals.interrupted();
    }

    // Each line reaches standard output before the next file is written, also when it goes to
    // a file or a pipe: a run ended early leaves a line for every file it wrote.
    void report(const std::string& match, const TacticResult& tactic) {
        if (m_options.list && !tactic.failure) {
            list(match, tactic);
        } else {
            reportWrite(match, tactic);
        }
        m_out.flush();
        if (m_options.report) {
            m_report.add(match, tactic,
                         tactic.failure ? WithFullStop(causeOf(*tactic.failure)) : std::string());
        }
    }

    // The report is checked before any match is read, so that a long run does not end in a
    // record it cannot keep; the save at the end still keeps a file that appears meanwhile.
    bool reportMayBeWritten(const Path& report) {
        std::optional<std::string> problem;
        if (IsFolder(report.string())) {
            problem = "it is a folder";
        } else if (NameIsTaken(report.string()) && !m_options.force) {
            problem = std::string(kExistsWithoutForce);
        } else if (const std::optional<std::string> why =
                       WhyNotAFolder(folderName(report.folder()))) {
            problem = "cannot write the report there; " + *why;
        }
        if (problem) {
            fail(report.string(), *problem);
        }
        return !problem;
    }

    // Written also at the end of an interrupted run: a record of the tactics handled so far.
    void saveReport(const Path& report) {
        try {
            m_report.save(report.string(), m_options.force);
        } catch (const DestinationExistsError&) {
            fail(report.string(), std::string(kExistsWithoutForce));
        } catch (const std::exception& error) {
            fail(report.string(), WithPlainWords(error.what(), report.string()));
        }
    }

    void reportEnd(const std::string& match, const MatchResult& result) {
        if (result.scanFailure) {
            fail(match, withMatchShown(ScanFailureInPlainWords(*result.scanFailure, match), match));
        } else if (result.withoutTactics) {
            const std::string missing =
                m_options.tactic ? "tactic " + std::to_string(*m_options.tactic) + " not found"
                                 : std::string("no tactic found");
            // A file the player named is not there: that is a failure, not a match to pass by.
            if (m_options.output) {
                fail(match, missing);
            } else if (m_options.list || !m_options.quiet) {
                out() << outName(match) << ": " << missing << '\n';
            }
        }
    }

    // The scan's messages end with the match's name ("Cannot open file NAME"), which is shown
    // there as everywhere else on standard error.
    [[nodiscard]] std::string withMatchShown(std::string message, const std::string& match) const {
        if (const std::size_t at = message.find(match, message.find(' '));
            at != std::string::npos) {
            message.replace(at, match.size(), errName(match));
        }
        return message;
    }

    // With --unique a tactic listed before, or found in the destination folder, is marked as
    // the same as the first of them, and a new one is shown with the file a writing run would
    // give it.
    void list(const std::string& match, const TacticResult& result) {
        std::string end;
        if (result.sameAs) {
            end = ", same as " + shown(*result.sameAs);
        } else if (result.wouldBeWritten) {
            end = ", would be written as " + outName(result.wouldBeWritten->path);
        }
        out() << outName(match) << ": tactic " << result.tactic.slot << " at offset "
              << result.tactic.offset << ", fingerprint "
              << FingerprintText(FingerprintOf(result.tactic.block)) << end << '\n';
    }

    [[nodiscard]] std::string shown(const TacticHome& home) const {
        return home.file.empty()
                   ? "tactic " + std::to_string(home.slot) + " of " + outName(home.match)
                   : outName(home.file);
    }

    void reportWrite(const std::string& match, const TacticResult& result) {
        const int slot = result.tactic.slot;
        if (result.failure) {
            fail(match, failureText(*result.failure));
        } else if (m_options.quiet) {
            return;
        } else if (result.written) {
            out() << outName(match) << ": tactic " << slot << " -> "
                  << outName(result.written->path) << " (tactic name \""
                  << outName(StoredTacticName(result.written->tacticName)) << "\")\n";
        } else if (result.sameAs) {
            out() << outName(match) << ": tactic " << slot << " is the same as "
                  << shown(*result.sameAs) << ", not written\n";
        }
    }

    [[nodiscard]] std::string failureText(const TacticFailure& failure) const {
        if (failure.exists) {
            return errName(failure.file) + " " + causeOf(failure);
        }
        return errName(failure.file) + ": " + causeOf(failure);
    }

    static std::string causeOf(const TacticFailure& failure) {
        if (failure.exists) {
            return std::string(kExistsWithoutForce);
        }
        return WithPlainWords(failure.message, failure.file);
    }

    // message names files already in the form standard error shows them.
    void fail(const std::string& name, const std::string& message) {
        err() << "pkm2tac: " << errName(name) << ": " << WithFullStop(message) << '\n';
        m_anyFailed = true;
    }

    // The folder the files go to is named as such: a typo there ("-d tatcics") reads otherwise
    // like a match that is not there.
    void failForDestination(const Path& folder, const std::string& message) {
        err() << "pkm2tac: destination " << errName(folderName(folder)) << ": "
              << WithFullStop(message) << '\n';
        m_anyFailed = true;
    }

    // One run writes into a folder at a time: another one is waited for, or with --no-wait is
    // a failure.
    bool lockDestination(FolderLock& lock) {
        const Path folder =
            m_options.output ? m_options.output->folder() : m_options.directory.value_or(Path());
        const std::string busy = "another run is writing into this folder";
        if (m_options.noWait) {
            if (lock.tryLock(folder.string())) {
                return true;
            }
            failForDestination(folder, busy);
            return false;
        }
        return LockFolder(
            lock, folder.string(),
            [&] {
                err() << "pkm2tac: destination " << errName(folderName(folder)) << ": " << busy
                      << "; waiting for it to end.\n"
                      << std::flush;
            },
            [] { return true; });
    }

    int failAtOnce(const std::string& name, const std::string& message) {
        fail(name, message);
        return kFailure;
    }

    // Files of the destination that only look like tactic files are worth a word: the player
    // may wonder why a tactic in them was written again.
    void passedOver(const std::string& file) {
        if (!m_options.quiet) {
            err() << "pkm2tac: " << errName(file) << ": not a tactic file, passed over.\n";
        }
    }

    // A file of the destination that cannot be read may hold any tactic: the run cannot vouch
    // for the folder, and says so.
    void unreadable(const std::string& file, const std::string& cause) {
        fail(file, "cannot be read; " + cause);
    }

    void printSummary() {
        const CollectionCounts& counts = m_collector.counts();
        const std::string without =
            m_options.tactic ? "without tactic " + std::to_string(*m_options.tactic) : "without";
        err() << "pkm2tac: " << counted(counts.matches, "match", "matches") << ": "
              << counts.withTactics << " with tactics, " << counts.withoutTactics << " " << without
              << ", " << counts.unreadable << " unreadable; "
              << counted(counts.found, "tactic", "tactics") << " found" << tacticCounts(counts)
              << ".\n";
    }

    [[nodiscard]] std::string tacticCounts(const CollectionCounts& counts) const {
        const std::string copies = std::to_string(counts.alreadyInFolder) +
                                   " already in the folder, " +
                                   std::to_string(counts.repeatedInRun) + " repeated in this run";
        if (!m_options.list) {
            return ": " + std::to_string(counts.fresh) + " written, " + copies + ", " +
                   std::to_string(counts.failed) + " failed";
        }
        // A dry run fails only where a name it would take is held by a file it cannot read.
        const std::string failed =
            counts.failed == 0 ? "" : ", " + std::to_string(counts.failed) + " failed";
        return m_options.unique ? ": " + std::to_string(counts.fresh) + " new, " + copies + failed
                                : "";
    }

    // The groups of tactic files that hold one tactic, each as a paragraph: its fingerprint,
    // then its files in the order of their names; groups in the order of their first files.
    int listDuplicates(const Path& folder) {
        if (const std::optional<std::string> why = WhyNotAFolder(folder.string())) {
            return failAtOnce(folderName(folder), *why);
        }
        struct Group {
            TacticBlock block;
            std::vector<std::string> files;
        };
        std::vector<Group> groups;
        KnownTactics known;  // the slot of each home is the index of its group
        std::size_t read = 0;
        const std::optional<std::string> failure = ReadTacticFolder(
            folder,
            {[&](const std::string& file, const TacticBlock& block) {
                 ++read;
                 if (const TacticHome* home = known.find(block)) {
                     groups[static_cast<std::size_t>(home->slot)].files.push_back(file);
                 } else {
                     known.add(block, TacticHome{file, {}, static_cast<int>(groups.size()), true});
                     groups.push_back({block, {file}});
                 }
             },
             [&](const std::string& file) { passedOver(file); },
             [&](const std::string& file, const std::string& cause) { unreadable(file, cause); }});
        if (failure) {
            return failAtOnce(folderName(folder), "cannot read the folder; " + *failure);
        }
        std::size_t copied = 0;
        std::size_t inCopies = 0;
        for (const Group& group : groups) {
            if (group.files.size() > 1) {
                out() << (copied++ == 0 ? "" : "\n") << "fingerprint "
                      << FingerprintText(FingerprintOf(group.block)) << ":\n";
                for (const std::string& file : group.files) {
                    out() << outName(file) << '\n';
                }
                inCopies += group.files.size();
            }
        }
        if (!m_options.quiet) {
            err() << "pkm2tac: " << counted(read, "tactic file", "tactic files") << " read; "
                  << counted(copied, "tactic is", "tactics are") << " in more than one ("
                  << counted(inCopies, "file", "files") << ").\n";
        }
        return m_anyFailed ? kFailure : 0;
    }

    const Options& m_options;
    std::istream& m_in;
    std::ostream& m_out;
    std::ostream& m_err;
    Terminals m_terminals;
    ProgressLine m_progress;
    Collector m_collector;
    RunReport m_report;
    bool m_anyFailed = false;
};

}  // namespace

int RunBatch(const Options& options, std::istream& in, std::ostream& out, std::ostream& err,
             Terminals terminals) {
    return Batch(options, in, out, err, terminals).run();
}

}  // namespace velloquin
