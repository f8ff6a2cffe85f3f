#include "Collection.h"

#include <algorithm>
#include <new>
#include <utility>

#include "Fingerprint.h"
#include "FolderRead.h"
#include "TacticNames.h"
#include "velloquin/ErrorText.h"

namespace velloquin {

namespace {

// More names in a row taken by other files than any folder holds: beyond it something else is
// wrong.
constexpr int kMaxCopies = 1000000;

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

TacticResult resultOf(const FoundTactic& tactic, TacticOutcome outcome) {
    TacticResult result;
    result.tactic = tactic;
    result.outcome = outcome;
    return result;
}

TacticResult failed(const FoundTactic& tactic, std::string message, std::string file,
                    bool exists = false) {
    TacticResult result = resultOf(tactic, TacticOutcome::Failed);
    result.failure = TacticFailure{std::move(message), std::move(file), exists};
    return result;
}

TacticResult written(const FoundTactic& tactic, TacticDestination destination) {
    TacticResult result = resultOf(tactic, TacticOutcome::Written);
    result.written = std::move(destination);
    return result;
}

// The failure of a tactic whose name is held by a file that cannot be read.
std::string unreadableHolderMessage(const std::string& cause) {
    return "cannot be read to tell what it holds; " + cause;
}

TacticResult copyOf(const FoundTactic& tactic, const TacticHome& home) {
    TacticResult result = resultOf(
        tactic, home.inFolder ? TacticOutcome::AlreadyInFolder : TacticOutcome::RepeatedInRun);
    result.sameAs = home;
    return result;
}

}  // namespace

Collector::Collector(CollectionRules rules)
    : m_rules(std::move(rules)),
      m_destination(m_rules.directory),
      m_nameRoom(FileNameRoom(m_rules.directory)) {}

std::optional<std::string> Collector::readDestination(const TacticFolderCalls& calls) {
    if (!m_rules.unique) {
        return std::nullopt;
    }
    return m_known.addFolder(m_rules.directory, calls);
}

MatchResult Collector::collect(const std::string& match, const std::function<bool()>& mayWrite,
                               const std::function<void(const TacticResult&)>& onTactic) {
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
        if (onTactic) {
            onTactic(result.tactics.back());
        }
    }
    // A match that gave tactics before its scan failed (cut short inside a later one) counts
    // with the matches that gave tactics: they were collected.
    ++m_counts.matches;
    if (!found.empty()) {
        ++m_counts.withTactics;
    } else if (result.scanFailure) {
        ++m_counts.unreadable;
    } else {
        result.withoutTactics = true;
        ++m_counts.withoutTactics;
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
        return list(match, tactic);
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

// With unique, a dry run: the tactic is new, and gets the name a writing run would give it.
TacticResult Collector::list(const std::string& match, const FoundTactic& tactic) {
    if (!m_rules.unique) {
        return resultOf(tactic, TacticOutcome::Listed);
    }
    TacticResult result = listUnderChosenName(match, tactic);
    if (result.wouldBeWritten) {
        m_known.add(tactic.block, TacticHome{{}, match, tactic.slot, false});
    }
    return result;
}

// The names of writeUnderChosenName, tried as it tries them, nothing written: the names this dry
// run would give count as files it wrote, which a tactic passes by. A name held by a file
// that cannot be read would end the writing run's tactic as a failure, and so ends this one.
TacticResult Collector::listUnderChosenName(const std::string& match, const FoundTactic& tactic) {
    const std::string stem = Path(match).stem();
    CopyNames& copies = m_copies[ChosenTacticFileName(stem, tactic.slot, 1, m_nameRoom)];
    for (int tries = 0; tries < kMaxCopies; ++tries, ++copies.next) {
        const std::string name = ChosenTacticFileName(stem, tactic.slot, copies.next, m_nameRoom);
        const std::optional<std::string> held = m_destination.holderOf(name);
        if (!held) {
            m_destination.note(name);
            m_planned.insert(name);
            ++copies.next;
            TacticResult result = resultOf(tactic, TacticOutcome::Listed);
            result.wouldBeWritten = DestinationFromChosenName((m_rules.directory / name).string());
            return result;
        }
        if (m_planned.contains(*held)) {
            continue;
        }
        const std::string file = (m_rules.directory / *held).string();
        const TacticFileContent holder = ReadTacticFile(file);
        if (holder.failure) {
            return failed(tactic, unreadableHolderMessage(*holder.failure), file);
        }
        // Written there since the folder was read, by another program.
        if (holder.block == tactic.block) {
            return copyOf(tactic, TacticHome{file, {}, 0, true});
        }
    }
    return failed(
        tactic, "No free name",
        (m_rules.directory / ChosenTacticFileName(stem, tactic.slot, 1, m_nameRoom)).string());
}

// With unique, force lets only a file that holds this very tactic be written again.
TacticResult Collector::writeUnderPlayersName(const FoundTactic& tactic) {
    const std::string chosen = m_rules.output->string();
    const std::string file = DestinationFromChosenName(chosen).path;
    bool replace = m_rules.force;
    if (replace && m_rules.unique && NameIsTaken(file)) {
        const TacticFileContent holder = ReadTacticFile(file);
        if (holder.failure) {
            return failed(tactic, unreadableHolderMessage(*holder.failure), file);
        }
        replace = holder.block == tactic.block;
    }
    SaveAttempt attempt =
        trySave(tactic.block, chosen, replace ? ExistingFile::Replace : ExistingFile::Keep);
    if (!attempt.saved) {
        return failed(tactic, attempt.failure, file, attempt.exists);
    }
    return written(tactic, std::move(*attempt.saved));
}

// Tries Derby-K.tac, then Derby-K (2).tac and so on: a name held by the same tactic ends the
// search (the tactic is there already), a free one takes the file, and a name held by anything
// else is passed by unless the rules let it be replaced. A file that cannot be read may hold
// this very tactic, so it ends the search as a failure: neither replaced nor given a second
// copy beside it. The save itself never replaces a file it was not told to, so a file that
// appears meanwhile is kept, and a name the folder's listing does not hold can be tried without
// looking it up first. The names passed by are remembered with the tactics they hold, so that
// the thousandth Derby.pkm of a collection starts where the one before it stopped.
TacticResult Collector::writeUnderChosenName(const std::string& match, const FoundTactic& tactic) {
    const std::string stem = Path(match).stem();
    CopyNames& copies = m_copies[ChosenTacticFileName(stem, tactic.slot, 1, m_nameRoom)];
    const std::uint64_t fingerprint = FingerprintOf(tactic.block);
    const auto [first, last] = copies.held.equal_range(fingerprint);
    for (auto held = first; held != last; ++held) {
        if (ReadTacticFile(held->second).block == tactic.block) {
            return copyOf(tactic,
                          TacticHome{held->second, {}, 0, !m_written.writerOf(Path(held->second))});
        }
    }
    for (int tries = 0; tries < kMaxCopies; ++tries) {
        const int copy = copies.next;
        const std::string name = ChosenTacticFileName(stem, tactic.slot, copy, m_nameRoom);
        std::optional<std::string> held = m_destination.holderOf(name);
        if (!held) {
            const std::string file = (m_rules.directory / name).string();
            SaveAttempt attempt = trySave(tactic.block, file, ExistingFile::Keep);
            if (attempt.saved) {
                copies.passBy(fingerprint, file);
                return written(tactic, std::move(*attempt.saved));
            }
            // A name the system says is taken while no entry holds it: nothing to pass by.
            if (!attempt.exists || !NameIsTaken(file)) {
                return failed(tactic, attempt.failure, file);
            }
            held = name;
        }
        // The file under the name the folder holds, which may differ from name in case.
        const std::string file = (m_rules.directory / *held).string();
        const TacticFileContent holder = ReadTacticFile(file);
        if (holder.failure) {
            return failed(tactic, unreadableHolderMessage(*holder.failure), file);
        }
        const bool writtenInRun = m_written.writerOf(Path(file)).has_value();
        if (holder.block == tactic.block) {
            copies.passBy(fingerprint, file);
            return copyOf(tactic, TacticHome{file, {}, 0, !writtenInRun});
        }
        // force replaces what was there before the run, never what the run itself wrote, and
        // with unique nothing at all.
        const bool replace =
            m_rules.force && !m_rules.unique && !writtenInRun && holder.regularFile;
        if (replace) {
            SaveAttempt attempt =
                trySave(tactic.block, file, ExistingFile::Replace, &holder.judged);
            if (attempt.saved) {
                copies.passBy(fingerprint, file);
                return written(tactic, std::move(*attempt.saved));
            }
            if (!attempt.exists) {
                return failed(tactic, attempt.failure, file);
            }
            // Another program's save put something else there since it was judged: that file
            // was put back, and is judged once more as a name held already.
            const TacticFileContent now = ReadTacticFile(file);
            if (now.block == tactic.block) {
                copies.passBy(fingerprint, file);
                return copyOf(tactic, TacticHome{file, {}, 0, true});
            }
            copies.passBy(now.block ? std::optional(FingerprintOf(*now.block)) : std::nullopt,
                          file);
            continue;
        }
        copies.passBy(holder.block ? std::optional(FingerprintOf(*holder.block)) : std::nullopt,
                      file);
    }
    return failed(
        tactic, "No free name",
        (m_rules.directory / ChosenTacticFileName(stem, tactic.slot, 1, m_nameRoom)).string());
}

void Collector::CopyNames::passBy(std::optional<std::uint64_t> fingerprint,
                                  const std::string& file) {
    if (fingerprint) {
        held.emplace(*fingerprint, file);
    }
    ++next;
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
