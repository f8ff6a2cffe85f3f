// Every instant a save can be cut short at. For each way through the POSIX save (a new file,
// replacing, in place; with and without each call beyond POSIX), a child process runs the save
// and ends itself just before its first system call, then before its second, and so on until
// the save completes. After each, the folder must hold the old file whole or the new one whole
// and nothing else, or the one trace the save can leave at that point: its hidden `.velloquin-…`
// file once that has a name, or the empty claim under the new name on a file system without
// no-clobber renames and hard links; in place, the new content over the old until the file is
// cut to its length. A termination signal sent at each call instead must wait until the save is
// done.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "AtomicFile.h"
#include "StagedCalls.h"
#include "TempDir.h"
#include "Unprivileged.h"

namespace velloquin {

namespace {

using Bytes = std::vector<std::uint8_t>;

// How the child's save ends, where the call it stops at is not met.
constexpr int kCompleted = 0;
constexpr int kFailed = 2;

struct Way {
    const char* what;
    void (*stage)(FileCalls::Table& calls);
    bool namedFromTheStart;  // no unnamed files: the new content has a hidden name at once
    bool claimsTheName;      // neither no-clobber renames nor hard links: an exclusive create
};

const Way kWays[] = {
    {"with the Linux calls", [](FileCalls::Table&) {}, false, false},
    {"without unnamed files",
     [](FileCalls::Table& calls) { calls.openUnnamed = FileCalls::PlainPosix::openUnnamed; }, true,
     false},
    {"with unnamed files but neither no-clobber renames nor exchanges",
     [](FileCalls::Table& calls) {
         calls.renameWithoutReplacing = FileCalls::PlainPosix::renameWithoutReplacing;
         calls.exchange = FileCalls::PlainPosix::exchange;
     },
     false, false},
    {"as plain POSIX, through a hard link", FileCalls::AnswerAsPlainPosix, true, false},
    {"as plain POSIX without hard links",
     [](FileCalls::Table& calls) {
         FileCalls::AnswerAsPlainPosix(calls);
         calls.linkat = [](int, const char*, int, const char*, int) noexcept {
             errno = EPERM;
             return -1;
         };
     },
     true, true},
};

enum class Situation { NewFile, Replacing, InPlace };

struct Case {
    const char* what;
    Situation situation;
};

const Case kCases[] = {
    {"a new file", Situation::NewFile},
    {"replacing the old file", Situation::Replacing},
    {"in place, in a folder that forbids new files", Situation::InPlace},
};

struct Folder {
    TempDir dir;
    std::string path = dir / "Press.tac";
};

const Bytes kOld(1000, 0x7E);  // longer than the new content, so that a cut-short write shows
const Bytes kNew(932, 0x11);

void prepare(const Folder& folder, Situation situation) {
    GiveToUnprivileged(folder.dir.path());
    if (situation != Situation::NewFile) {
        WriteBytes(folder.path, kOld);
        GiveToUnprivileged(folder.path);
    }
    if (situation == Situation::InPlace) {
        ::chmod(folder.dir.path().c_str(), 0555);
    }
}

// Runs the save in a child as the unprivileged caller, through the way's table, stopping it at
// call stopAt (0: never).
StoppedRun runSave(const Way& way, const Case& c, const Folder& folder, std::size_t stopAt,
                   AtTheCall at) {
    const ExistingFile existing =
        c.situation == Situation::NewFile ? ExistingFile::Keep : ExistingFile::Replace;
    StoppedRun run = RunStoppedAtCall(
        way.stage,
        [&] {
            try {
                WriteFileAtomically(folder.path, kNew, existing);
            } catch (...) {
                return kFailed;
            }
            return kCompleted;
        },
        stopAt, at);
    ::chmod(folder.dir.path().c_str(), 0755);
    return run;
}

bool isHidden(const std::string& name) {
    return name.starts_with(".velloquin-");
}

// Whether row was called before call stopAt.
bool calledBefore(const std::vector<std::string>& calls, std::size_t stopAt, const char* row) {
    const auto before = calls.begin() + static_cast<std::ptrdiff_t>(stopAt - 1);
    return std::find(calls.begin(), before, row) != before;
}

// What the folder holds after a save ended before call `calls[stopAt - 1]`: the destination
// old or new and whole, and at most the trace allowed there. Returns "" or what is wrong.
std::string checkFolder(const Folder& folder, const Way& way, const Case& c,
                        const std::vector<std::string>& calls, std::size_t stopAt) {
    const bool named = way.namedFromTheStart || calledBefore(calls, stopAt, "nameUnnamed");
    std::string wrong;
    for (const std::string& name : folder.dir.entries()) {
        if (name != "Press.tac" &&
            !(isHidden(name) && named && c.situation != Situation::InPlace)) {
            wrong += "a stray " + name + "; ";
        }
    }
    const std::optional<Bytes> now = ContentOf(folder.path);
    const bool whole = now == kNew || (c.situation == Situation::NewFile ? !now : now == kOld);
    const bool emptyClaim =
        way.claimsTheName && c.situation == Situation::NewFile && now && now->empty();
    // Written in place, the new content lies over the old until the file is cut to its length.
    Bytes overTheOld = kNew;
    overTheOld.insert(overTheOld.end(), kOld.begin() + static_cast<std::ptrdiff_t>(kNew.size()),
                      kOld.end());
    const bool notYetCut = c.situation == Situation::InPlace && now == overTheOld &&
                           calledBefore(calls, stopAt, "write") &&
                           !calledBefore(calls, stopAt, "ftruncate");
    if (!whole && !emptyClaim && !notYetCut) {
        wrong += now ? "the destination holds " + std::to_string(now->size()) + " bytes"
                     : "no destination";
    }
    return wrong;
}

// The rows a whole save calls in this way and case, each checked as it should be.
std::vector<std::string> callsOfAWholeSave(const Way& way, const Case& c) {
    const Folder folder;
    prepare(folder, c.situation);
    const StoppedRun whole = runSave(way, c, folder, 0, {});
    EXPECT_EQ(whole.status, kCompleted);
    EXPECT_EQ(ContentOf(folder.path), kNew);
    EXPECT_EQ(folder.dir.entries(), std::vector<std::string>{"Press.tac"});
    return whole.rows;
}

TEST(SaveCrashPoints, EndedAtAnyCallTheFolderHoldsTheOldFileOrTheNewOne) {
    for (const Way& way : kWays) {
        for (const Case& c : kCases) {
            SCOPED_TRACE(std::string(way.what) + ", " + c.what);
            const std::vector<std::string> calls = callsOfAWholeSave(way, c);
            ASSERT_FALSE(calls.empty());
            std::printf("%s, %s: %zu points\n", way.what, c.what, calls.size());
            for (std::size_t stopAt = 1; stopAt <= calls.size(); ++stopAt) {
                const Folder folder;
                prepare(folder, c.situation);
                const StoppedRun ended = runSave(way, c, folder, stopAt, {});
                ASSERT_EQ(ended.status, kEndedAtTheCall) << "call " << stopAt;
                ASSERT_EQ(ended.rows, std::vector<std::string>{calls[stopAt - 1]})
                    << "the save took another way at call " << stopAt;
                EXPECT_EQ(checkFolder(folder, way, c, calls, stopAt), "")
                    << "ended before call " << stopAt << " of " << calls.size() << ", "
                    << calls[stopAt - 1];
            }
        }
    }
}

// Ctrl+C, kill or a closed terminal: once the save holds those signals back, it finishes
// first, and the process ends with the new file whole and nothing beside it.
TEST(SaveCrashPoints, ATerminationSignalAtAnyCallWaitsForTheSave) {
    for (const Way& way : kWays) {
        for (const Case& c : kCases) {
            SCOPED_TRACE(std::string(way.what) + ", " + c.what);
            const std::vector<std::string> calls = callsOfAWholeSave(way, c);
            const auto heldBack = std::find(calls.begin(), calls.end(), "pthread_sigmask");
            ASSERT_NE(heldBack, calls.end()) << "the save never holds signals back";
            for (std::size_t stopAt = 1; stopAt <= calls.size(); ++stopAt) {
                const Folder folder;
                prepare(folder, c.situation);
                const StoppedRun ended = runSave(way, c, folder, stopAt, {.signal = SIGTERM});
                const bool afterHoldingBack =
                    heldBack < calls.begin() + static_cast<std::ptrdiff_t>(stopAt - 1);
                const std::optional<Bytes> expected = afterHoldingBack ? std::optional<Bytes>(kNew)
                                                      : c.situation == Situation::NewFile
                                                          ? std::nullopt
                                                          : std::optional<Bytes>(kOld);
                EXPECT_EQ(ended.status, 128 + SIGTERM) << "call " << stopAt;
                EXPECT_EQ(ContentOf(folder.path), expected)
                    << "signalled at call " << stopAt << ", " << calls[stopAt - 1];
                EXPECT_EQ(folder.dir.entries(), expected ? std::vector<std::string>{"Press.tac"}
                                                         : std::vector<std::string>{})
                    << "signalled at call " << stopAt << ", " << calls[stopAt - 1];
            }
        }
    }
}

}  // namespace

}  // namespace velloquin
