#pragma once

// The collection engine: reads matches one after another and lists or writes the tactics each
// one's own scan found, telling which tactics are already in the destination folder or were
// met earlier in the run, and counting what it did. pkm2tac and the desktop program's
// collection are front ends over it: they say what happened in their own words.
//
// The rules of a collection (docs/using.md, "pkm2tac"): a name the program chooses never fails;
// where Derby-1.tac is taken by a file holding the same tactic, that tactic is already there;
// where it is taken by anything else the next free name is taken (Derby-1 (2).tac), except that
// force without unique replaces a file that was there before the run. A name held by a file
// that cannot be read fails: it may hold the very tactic. unique never replaces a file, force
// or not. A name the player chose (output) keeps the desktop program's save rules, except that
// with unique force rewrites only a file that holds the same tactic.
//
// Never reads the process-wide tactic slots, so a match with one tactic cannot hand on the
// second tactic of the match before it. Failures of a match or a save are caught and reported
// in the result, whatever they are (memory running out included); nothing is thrown.
// Single-threaded.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "FolderNames.h"
#include "KnownTactics.h"
#include "WrittenFiles.h"
#include "velloquin/MatchScan.h"
#include "velloquin/Path.h"
#include "velloquin/TacticFile.h"

namespace velloquin {

struct CollectionRules {
    bool list = false;           // compare and report, write nothing
    bool unique = false;         // each distinct tactic once, the destination folder's included
    bool force = false;          // replace files in the way, as the rules above allow
    std::optional<int> tactic;   // 1 or 2; none: every tactic found
    std::optional<Path> output;  // a name as chosen in the save dialog, for the one tactic asked
    Path directory;              // where chosen names go; empty: the current folder
};

enum class TacticOutcome {
    Listed,           // list: reported, new to this run
    Written,          // written to a file
    AlreadyInFolder,  // the same tactic is in a file that was there before the run
    RepeatedInRun,    // the same tactic was met earlier in this run
    Failed,           // not written: see failure
};

struct TacticFailure {
    std::string message;  // the core's message
    std::string file;     // the tactic file it is about
    bool exists = false;  // the player's name (output) is taken and force was not given
};

struct TacticResult {
    FoundTactic tactic;
    TacticOutcome outcome = TacticOutcome::Listed;
    std::optional<TacticHome> sameAs;          // AlreadyInFolder, RepeatedInRun
    std::optional<TacticDestination> written;  // Written
    std::optional<TacticFailure> failure;      // Failed
    // Listed with unique: the file a writing run would write it to, chosen as that run would.
    std::optional<TacticDestination> wouldBeWritten;
};

struct MatchResult {
    std::vector<TacticResult> tactics;       // each tactic asked for that was found, in file order
    std::optional<std::string> scanFailure;  // the scan's message, when it ended in a failure
    bool withoutTactics = false;             // read to its end without any tactic asked for
};

// What a run did. Every match is counted once, in one of withTactics (also one whose scan failed
// after it gave tactics), withoutTactics and unreadable; every tactic found once, in one of
// fresh, alreadyInFolder, repeatedInRun and failed.
struct CollectionCounts {
    std::size_t matches = 0;
    std::size_t withTactics = 0;
    std::size_t withoutTactics = 0;
    std::size_t unreadable = 0;
    std::size_t found = 0;
    std::size_t fresh = 0;  // written, or with list new to the run and the folder
    std::size_t alreadyInFolder = 0;
    std::size_t repeatedInRun = 0;
    std::size_t failed = 0;
};

class Collector {
public:
    explicit Collector(CollectionRules rules);

    // With unique, reads the tactic files of the destination folder, telling through calls
    // which files ending in ".tac" hold no tactic file and which cannot be read (onTactic is
    // not called). Returns why the folder cannot be read, or nothing. Called once, before the
    // first match.
    std::optional<std::string> readDestination(const TacticFolderCalls& calls);

    // Scans match and lists or writes its tactics. Tactics captured before a scan fails are
    // still listed or written. mayWrite is asked before each file is written; when it says no,
    // the match ends there, its remaining tactics neither written nor counted. onTactic is told
    // each tactic's result as soon as it is handled, before the next file is written.
    MatchResult collect(const std::string& match, const std::function<bool()>& mayWrite = {},
                        const std::function<void(const TacticResult&)>& onTactic = {});

    [[nodiscard]] const CollectionCounts& counts() const { return m_counts; }

private:
    TacticResult handle(const std::string& match, const FoundTactic& tactic);
    TacticResult list(const std::string& match, const FoundTactic& tactic);
    TacticResult listUnderChosenName(const std::string& match, const FoundTactic& tactic);
    TacticResult write(const std::string& match, const FoundTactic& tactic);
    TacticResult writeUnderPlayersName(const FoundTactic& tactic);
    TacticResult writeUnderChosenName(const std::string& match, const FoundTactic& tactic);
    void count(const TacticResult& result);

    // The copies of one chosen name (Derby-1.tac, Derby-1 (2).tac, ...): those below next are
    // taken, the tactic files among them held by fingerprint, to be confirmed by reading.
    struct CopyNames {
        int next = 1;
        std::unordered_multimap<std::uint64_t, std::string> held;
        // Notes that the name of copy next holds a tactic of this fingerprint (or none) and
        // moves on to the next copy.
        void passBy(std::optional<std::uint64_t> fingerprint, const std::string& file);
    };

    CollectionRules m_rules;
    KnownTactics m_known;
    WrittenFiles m_written;
    FolderNames m_destination;  // the names of m_rules.directory
    std::size_t m_nameRoom;     // UTF-16 units a name in m_rules.directory may take
    std::unordered_map<std::string, CopyNames> m_copies;  // by the first copy's name
    std::unordered_set<std::string> m_planned;  // with list and unique: names it would write
    CollectionCounts m_counts;
};

}  // namespace velloquin
