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

// How the child's save ends; the save's own failures are 2.
constexpr int kCompleted = 0;
constexpr int kEndedAtTheCall = 3;

// The child's end: a row to stop at (1 is the first call), or none to record every row's name.
int g_callsLeft = 0;
int g_names = -1;          // where the child writes the rows' names, a line each
bool g_terminate = false;  // at the call, send the process SIGTERM instead of ending it

void tell(const char* row) {
    const std::string line = std::string(row) + "\n";
    (void)::write(g_names, line.data(), line.size());
}

void endAtTheCall(const char* row) {
    if (g_callsLeft == 0) {
        tell(row);
        return;
    }
    if (--g_callsLeft == 0) {
        tell(row);
        if (!g_terminate) {
            std::_Exit(kEndedAtTheCall);
        }
        ::kill(::getpid(), SIGTERM);
    }
}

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

struct SaveRun {
    int status = 0;
    std::vector<std::string> rows;  // the rows called, or the one the child ended at
};

// Runs the save in a child as the unprivileged caller, through the way's table, ending it at
// call stopAt (0: never).
SaveRun runSave(const Way& way, const Case& c, const Folder& folder, int stopAt, bool terminate) {
    int pipe[2];
    if (::pipe(pipe) != 0) {
        return {-1, {}};
    }
    SaveRun run;
    run.status = AsUnprivilegedUser([&] {
        ::close(pipe[0]);
        g_names = pipe[1];
        g_callsLeft = stopAt;
        g_terminate = terminate;
        way.stage(FileCalls::Calls());
        EachCallPassesThrough(FileCalls::Calls(), endAtTheCall);
        try {
            WriteFileAtomically(
                folder.path, kNew,
                c.situation == Situation::NewFile ? ExistingFile::Keep : ExistingFile::Replace);
        } catch (...) {
            return 2;
        }
        return kCompleted;
    });
    ::close(pipe[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t count = 0; (count = ::read(pipe[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(pipe[0]);
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        run.rows.push_back(text.substr(at, end - at));
        at = end + 1;
    }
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
    const SaveRun whole = runSave(way, c, folder, 0, false);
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
            for (std::size_t stopAt = 1; stopAt <= calls.size(); ++stopAt) {
                const Folder folder;
                prepare(folder, c.situation);
                const SaveRun ended = runSave(way, c, folder, static_cast<int>(stopAt), false);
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
                const SaveRun ended = runSave(way, c, folder, static_cast<int>(stopAt), true);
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
