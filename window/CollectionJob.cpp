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

}  // namespace

CollectionJob::CollectionJob(std::vector<std::string> names, Path folder)
    : m_names(std::move(names)), m_folder(std::move(folder)), m_collector(rulesFor(m_folder)) {}

void CollectionJob::run() {
    try {
        collect();
    } catch (...) {
        m_failure = std::current_exception();
    }
    m_finished = true;
}

// The folder is read before the matches are listed: a folder that cannot be read ends the run
// before anything is written.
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
    const std::vector<std::string> matches = FindMatches(
        {}, m_names,
        [&](const MatchListProblem& problem) { addFailure(problem.name, problem.cause); });
    m_matchesListed = matches.size();
    for (std::size_t done = 0; done < matches.size() && !m_cancelled; ++done) {
        setProgress(done, matches.size(), matches[done]);
        const MatchResult result =
            m_collector.collect(matches[done], [this] { return !m_cancelled.load(); });
        addFailures(matches[done], result);
    }
    setProgress(m_collector.counts().matches, matches.size(), {});
}

void CollectionJob::setProgress(std::size_t done, std::size_t total, const std::string& match) {
    const std::lock_guard<std::mutex> lock(m_progressLock);
    m_progress = {done, total, Path(match).fileName()};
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
        addFailure(match, ScanFailureInPlainWords(*result.scanFailure, match));
    }
}

std::string CollectionJob::summary() const {
    if (!m_folderFailure.empty()) {
        return WithFullStop(m_folderFailure);
    }
    const CollectionCounts& counts = m_collector.counts();
    std::string text;
    if (m_cancelled) {
        text += "Cancelled after " + std::to_string(counts.matches) + " of " +
                counted(m_matchesListed, "match", "matches") + ".\n";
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
    if (progress.total == 0) {
        return "Looking for matches...";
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
