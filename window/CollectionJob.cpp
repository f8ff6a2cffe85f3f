#include "CollectionJob.h"

#include <new>
#include <utility>

#include "FolderLock.h"
#include "FolderRead.h"
#include "MatchList.h"
#include "PlainWords.h"
#include "velloquin/ErrorText.h"

namespace velloquin {

namespace {

constexpr std::size_t kFailuresShown = 10;

std::string counted(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

CollectionRules rulesFor(const Path& folder) {
    CollectionRules rules;
    rules.unique = true;
    rules.directory = folder;
    return rules;
}

// What a failed scan of match says after the match's name, which it does not repeat: "Cannot
// open file; another program has the file open", or for a match that gave tactics before it
// failed, "1 tactic collected, then the file ends inside a tactic".
std::string scanFailureWords(const std::string& message, const std::string& match,
                             std::size_t collected) {
    const std::optional<std::string> cause = ScanFailureCause(message, match);
    if (collected != 0) {
        return counted(collected, "tactic", "tactics") + " collected, then " +
               cause.value_or(message);
    }
    const std::string shown =
        message.starts_with(kCannotOpenFile) ? std::string(kCannotOpenFile) : message;
    return cause ? shown + "; " + *cause : shown;
}

}  // namespace

CollectionJob::CollectionJob(std::vector<std::string> matches,
                             const std::vector<MatchListProblem>& problems, Path folder)
    : m_matches(std::move(matches)), m_folder(std::move(folder)), m_collector(rulesFor(m_folder)) {
    m_progress.total = m_matches.size();
    for (const MatchListProblem& problem : problems) {
        addFailure(problem.name, problem.cause);
    }
}

void CollectionJob::run() {
    try {
        collect();
    } catch (...) {
        m_failure = std::current_exception();
    }
    m_finished = true;
}

// The folder is read before the first match: a folder that cannot be read ends the run before
// anything is written. A cancel is looked at between matches only, so that a match is counted
// with all its tactics handled, and the box's numbers are the files in the folder.
void CollectionJob::collect() {
    // One collection writes into a folder at a time (pkm2tac's too): held until this one ends,
    // and waited for until then, or until the collection is cancelled.
    FolderLock lock;
    const bool locked = LockFolder(
        lock, m_folder.string(), [this] { setWaiting(true); },
        [this] { return !m_cancelled.load(); });
    setWaiting(false);
    if (!locked) {
        return;
    }
    if (const std::optional<std::string> failure = m_collector.readDestination(
            {{}, {}, [&](const std::string& file, const std::string& cause) {
                 addFailure(file, "cannot be read; " + cause);
             }})) {
        m_folderFailure = "Cannot read the folder " + m_folder.string() + "; " + *failure;
        return;
    }
    for (std::size_t done = 0; done < m_matches.size() && !m_cancelled; ++done) {
        setProgress(done, m_matches[done]);
        addFailures(m_matches[done], m_collector.collect(m_matches[done]));
    }
    setProgress(m_collector.counts().matches, {});
}

void CollectionJob::setProgress(std::size_t done, const std::string& match) {
    const std::lock_guard<std::mutex> lock(m_progressLock);
    m_progress.done = done;
    m_progress.current = Path(match).fileName();
}

void CollectionJob::setWaiting(bool waiting) {
    const std::lock_guard<std::mutex> lock(m_progressLock);
    m_progress.waiting = waiting;
}

CollectionProgress CollectionJob::progress() const {
    const std::lock_guard<std::mutex> lock(m_progressLock);
    return m_progress;
}

void CollectionJob::addFailure(const std::string& name, const std::string& message) {
    m_failures.push_back(name + ": " + WithFullStop(message));
}

void CollectionJob::addFailures(const std::string& match, const MatchResult& result) {
    for (const TacticResult& tactic : result.tactics) {
        if (tactic.failure) {
            addFailure(tactic.failure->file,
                       WithPlainWords(tactic.failure->message, tactic.failure->file));
        }
    }
    if (result.scanFailure) {
        addFailure(match, scanFailureWords(*result.scanFailure, match, result.tactics.size()));
    }
}

std::string CollectionJob::summary() const {
    if (!m_folderFailure.empty()) {
        return WithFullStop(m_folderFailure);
    }
    const CollectionCounts& counts = m_collector.counts();
    std::string text;
    if (m_cancelled && counts.matches < m_matches.size()) {
        text += "Cancelled after " + std::to_string(counts.matches) + " of " +
                counted(m_matches.size(), "match", "matches") + ".\n";
    }
    text += "Tactics collected into " + m_folder.string() + ".\n\n";
    text += counted(counts.matches, "match", "matches") +
            " read: " + std::to_string(counts.withTactics) + " with tactics, " +
            std::to_string(counts.withoutTactics) + " without, " +
            std::to_string(counts.unreadable) + " unreadable.\n";
    text += counted(counts.found, "tactic", "tactics") + " found: " + std::to_string(counts.fresh) +
            " written, " + std::to_string(counts.alreadyInFolder) + " already in the folder, " +
            std::to_string(counts.repeatedInRun) + " repeated, " + std::to_string(counts.failed) +
            " failed.";
    if (!m_failures.empty()) {
        text += "\n\nWhat failed:";
        for (std::size_t i = 0; i < m_failures.size() && i < kFailuresShown; ++i) {
            text += "\n" + m_failures[i];
        }
        if (m_failures.size() > kFailuresShown) {
            text += "\nand " + std::to_string(m_failures.size() - kFailuresShown) + " more.";
        }
    }
    return text;
}

std::string MatchesDoneText(const CollectionProgress& progress) {
    if (progress.waiting) {
        return "Waiting for another collection into this folder...";
    }
    return std::to_string(progress.done) + " of " + std::to_string(progress.total) + " matches";
}

std::vector<std::string> CollectableItems(const std::vector<std::string>& files) {
    std::vector<std::string> items;
    for (const std::string& file : files) {
        if (!file.empty() && (IsMatchFileName(file) || IsFolder(file))) {
            items.push_back(file);
        }
    }
    return items;
}

}  // namespace velloquin
