#pragma once

// A collection started from the desktop window: the matches of the dropped folders and files,
// each distinct tactic written once into the chosen folder under the names the collection
// engine chooses (its unique rules: nothing already there is ever replaced). It runs on a
// thread of its own, so that the window goes on painting however long one match or the
// destination folder takes to read; the window's thread watches it through progress() and may
// cancel it.
//
// Threads: run() on the worker thread, once; cancel(), progress() and finished() on any
// thread; summary() after finished() is true.

#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <string>
#include <vector>

#include "Collection.h"
#include "MatchList.h"
#include "velloquin/Path.h"

namespace velloquin {

struct CollectionProgress {
    std::size_t done = 0;   // matches done
    std::size_t total = 0;  // matches to read
    std::string current;    // the file name of the match being read, empty before the first
    bool waiting = false;   // another collection is writing into the folder; this one waits
};

class CollectionJob {
public:
    // matches: those the drop holds (FindMatches), in the order they are read; problems: the
    // names of the drop that gave none, listed with the failures; folder: where the tactics go.
    CollectionJob(std::vector<std::string> matches, const std::vector<MatchListProblem>& problems,
                  Path folder);

    void run();
    // Stops once the match being read is done: every file is then old or new, and each match
    // counted has all its tactics handled. (A match's tactics are two files at most.)
    void cancel() { m_cancelled = true; }

    [[nodiscard]] CollectionProgress progress() const;
    [[nodiscard]] bool finished() const { return m_finished; }

    // What the box at the end says: the counts in plain words, then the failures with their
    // causes, the first ten of them and how many more.
    [[nodiscard]] std::string summary() const;
    // A failure nothing in the run could catch (memory running out), for the window's error
    // box; nothing when there was none.
    [[nodiscard]] std::exception_ptr failure() const { return m_failure; }

private:
    void collect();
    void setProgress(std::size_t done, const std::string& match);
    void setWaiting(bool waiting);
    void addFailure(const std::string& name, const std::string& message);
    void addFailures(const std::string& match, const MatchResult& result);

    std::vector<std::string> m_matches;
    Path m_folder;
    Collector m_collector;
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_finished{false};
    mutable std::mutex m_progressLock;
    CollectionProgress m_progress;
    // Written by the worker only, read once it has finished.
    std::vector<std::string> m_failures;
    std::string m_folderFailure;
    std::exception_ptr m_failure;
};

// "K of N matches", as the progress window shows it (a word on the wait instead while another
// collection writes into the folder).
std::string MatchesDoneText(const CollectionProgress& progress);

// The folders and match files of a drop (names ending ".pkm", any case): what the window
// collects when the drop holds a folder or more than one match; nothing when it holds neither.
std::vector<std::string> CollectableItems(const std::vector<std::string>& files);

}  // namespace velloquin
