#include "Collection.h"

#include <algorithm>
#include <new>
#include <utility>

#include "FolderRead.h"
#include "TacticNames.h"
#include "velloquin/ErrorText.h"

namespace velloquin {

namespace {

// More copies of one tactic's name than any folder holds: beyond it something else is wrong.
constexpr int kMaxCopies = 1000;

// The message of whatever step throws, or nothing when it returns. Whatever the failure, even
// one the core does not foresee such as memory running out, it ends as a message.
std::optional<std::string> failureOf(const std::function<void()>& step) {
    try {
        step();
    } catch (const std::bad_alloc&) {
        return std::string(kOutOfMemory);
    } catch (const StreamReadError& error) {
        return std::string(error.what()) + "; " + error.cause();
    } catch (const std::exception& error) {
        return error.what();
    }
    return std::nullopt;
}

struct SaveAttempt {
    std::optional<TacticDestination> saved;
    bool exists = false;  // the destination exists and was kept
    std::string failure;  // the message of any other failure
};

SaveAttempt trySave(const TacticBlock& block, const std::string& chosen, ExistingFile existing,
                    const JudgedContent* judged = nullptr) {
    SaveAttempt attempt;
    try {
        attempt.saved = SaveTactic(
            block, [&] { return chosen; }, existing, judged);
    } catch (const DestinationExistsError& error) {
        attempt.exists = true;
        attempt.failure = error.what();
    } catch (const std::bad_alloc&) {
        attempt.failure = std::string(kOutOfMemory);
    } catch (const std::exception& error) {
        attempt.failure = error.what();
    }
    return attempt;
}

TacticResult failed(const FoundTactic& tactic, std::string message, std::string file,
                    bool exists = false) {
    return {tactic,
            TacticOutcome::Failed,
            {},
            {},
            TacticFailure{std::move(message), std::move(file), exists}};
}

TacticResult written(const FoundTactic& tactic, TacticDestination destination) {
    return {tactic, TacticOutcome::Written, {}, std::move(destination), {}};
}

TacticResult copyOf(const FoundTactic& tactic, const TacticHome& home) {
    return {tactic,
            home.inFolder ? TacticOutcome::AlreadyInFolder : TacticOutcome::RepeatedInRun,
            home,
            {},
            {}};
}

// What holds a name the program chose: a tactic file's block, any other regular file (whose
// block is then empty), or something that is no regular file or cannot be read; judged is what
// the judgement was made on, which a save replacing the file must still find there.
struct NameHolder {
    bool regularFile = false;
    std::optional<TacticBlock> block;
    JudgedContent judged;
};

NameHolder holderOf(const std::string& file) {
    // One byte more than the longest tactic file, so that a longer file shows as one.
    constexpr std::size_t kLimit = kLongestTacticFile + 1;
    std::optional<std::vector<std::uint8_t>> bytes = ReadFileStart(file, kLimit);
    if (!bytes) {
        return {};
    }
    std::optional<TacticBlock> block = BlockOfTacticFile(*bytes);
    return {true, block, JudgedContent{std::move(*bytes), kLimit}};
}

}  // namespace

Collector::Collector(CollectionRules rules)
    : m_rules(std::move(rules)), m_destination(m_rules.directory) {}

std::optional<std::string> Collector::readDestination(const OnPassedOver& onPassedOver) {
    if (!m_rules.unique) {
        return std::nullopt;
    }
    return m_known.addFolder(m_rules.directory, onPassedOver);
}

MatchResult Collector::collect(const std::string& match, const std::function<bool()>& mayWrite) {
    MatchResult result;
    std::vector<FoundTactic> found;
    result.scanFailure = failureOf([&] {
        FindTactics(match, [&](const FoundTactic& tactic) {
            if (!m_rules.tactic || *m_rules.tactic == tactic.slot) {
                found.push_back(tactic);
            }
        });
    });
    for (const FoundTactic& tactic : found) {
        if (!m_rules.list && mayWrite && !mayWrite()) {
            break;
        }
        result.tactics.push_back(handle(match, tactic));
        count(result.tactics.back());
    }
    ++m_counts.matches;
    if (result.scanFailure) {
        ++m_counts.unreadable;
    } else if (found.empty()) {
        result.withoutTactics = true;
        ++m_counts.withoutTactics;
    } else {
        ++m_counts.withTactics;
    }
    return result;
}

TacticResult Collector::handle(const std::string& match, const FoundTactic& tactic) {
    if (m_rules.unique) {
        if (const TacticHome* home = m_known.find(tactic.block)) {
            return copyOf(tactic, *home);
        }
    }
    if (m_rules.list) {
        if (m_rules.unique) {
            m_known.add(tactic.block, TacticHome{{}, match, tactic.slot, false});
        }
        return {tactic, TacticOutcome::Listed, {}, {}, {}};
    }
    TacticResult result =
        m_rules.output ? writeUnderPlayersName(tactic) : writeUnderChosenName(match, tactic);
    if (result.written) {
        const Path file(result.written->path);
        m_written.add(file, match);
        m_destination.note(file.fileName());
        if (m_rules.unique) {
            m_known.add(tactic.block, TacticHome{result.written->path, {}, 0, false});
        }
    } else if (result.sameAs && m_rules.unique) {
        // A tactic found under a chosen name (another program may have written it there during
        // the run) is remembered like one written, so that its next copy is not written again.
        m_known.add(tactic.block, *result.sameAs);
    }
    return result;
}

TacticResult Collector::writeUnderPlayersName(const FoundTactic& tactic) {
    const std::string chosen = m_rules.output->string();
    const std::string file = DestinationFromChosenName(chosen).path;
    SaveAttempt attempt =
        trySave(tactic.block, chosen, m_rules.force ? ExistingFile::Replace : ExistingFile::Keep);
    if (!attempt.saved) {
        return failed(tactic, attempt.failure, file, attempt.exists);
    }
    return written(tactic, std::move(*attempt.saved));
}

// Tries Derby-K.tac, then Derby-K (2).tac and so on: a name held by the same tactic ends the
// search (the tactic is there already), a free one takes the file, and a name held by anything
// else is passed by unless the rules let it be replaced. The save itself never replaces a file
// it was not told to, so a file that appears meanwhile is kept, and a name the folder's listing
// does not hold can be tried without looking it up first.
TacticResult Collector::writeUnderChosenName(const std::string& match, const FoundTactic& tactic) {
    const std::string stem = Path(match).stem();
    for (int copy = 1; copy <= kMaxCopies; ++copy) {
        const std::string name = ChosenTacticFileName(stem, tactic.slot, copy);
        const std::string file = (m_rules.directory / name).string();
        if (!m_destination.mayBeTaken(name) || !NameIsTaken(file)) {
            SaveAttempt attempt = trySave(tactic.block, file, ExistingFile::Keep);
            if (attempt.saved) {
                return written(tactic, std::move(*attempt.saved));
            }
            // A name the system says is taken while no entry holds it: nothing to pass by.
            if (!attempt.exists || !NameIsTaken(file)) {
                return failed(tactic, attempt.failure, file);
            }
        }
        const NameHolder holder = holderOf(file);
        const bool writtenInRun = m_written.writerOf(Path(file)).has_value();
        if (holder.block == tactic.block) {
            return copyOf(tactic, TacticHome{file, {}, 0, !writtenInRun});
        }
        // force replaces what was there before the run, never what the run itself wrote, and
        // with unique never a distinct tactic.
        const bool replace = m_rules.force && !writtenInRun && holder.regularFile &&
                             !(m_rules.unique && holder.block);
        if (replace) {
            SaveAttempt attempt =
                trySave(tactic.block, file, ExistingFile::Replace, &holder.judged);
            if (attempt.saved) {
                return written(tactic, std::move(*attempt.saved));
            }
            if (!attempt.exists) {
                return failed(tactic, attempt.failure, file);
            }
            // Another program's save put something else there since it was judged: that file
            // was put back, and is judged once more as a name held already.
            if (holderOf(file).block == tactic.block) {
                return copyOf(tactic, TacticHome{file, {}, 0, true});
            }
        }
    }
    return failed(tactic, "No free name",
                  (m_rules.directory / ChosenTacticFileName(stem, tactic.slot, 1)).string());
}

void Collector::count(const TacticResult& result) {
    ++m_counts.found;
    switch (result.outcome) {
        case TacticOutcome::Listed:
        case TacticOutcome::Written:
            ++m_counts.fresh;
            break;
        case TacticOutcome::AlreadyInFolder:
            ++m_counts.alreadyInFolder;
            break;
        case TacticOutcome::RepeatedInRun:
            ++m_counts.repeatedInRun;
            break;
        case TacticOutcome::Failed:
            ++m_counts.failed;
            break;
    }
}

}  // namespace velloquin
