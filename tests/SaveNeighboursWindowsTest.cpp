// The Windows save among the programs players have beside it: scanners, indexers and sync
// clients that open files for a moment, the game holding a tactic file open, folders that forbid
// new files. The other programs' handles are real ones (the system enforces their sharing in
// process too); what cannot be staged here (a folder's access list, a disk filling at one
// step) goes through the save's call table, whose pauses between retries are counted instead of
// slept, so that a handle "held for three pauses" is released by the third.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "FileCallsWin.h"
#include "MatchBuilder.h"
#include "OtherOpener.h"
#include "RunProgram.h"
#include "SaveFixtures.h"
#include "TempDir.h"
#include "velloquin/TacticFile.h"

namespace velloquin {

namespace {

using Bytes = std::vector<std::uint8_t>;

// What one case stages; the fakes below read it.
struct Stage {
    std::unique_ptr<OtherOpener> holder;   // another program's handle on the destination
    int releaseAfterPauses = -1;           // the holder lets go after that many pauses
    std::vector<DWORD> pauses;             // every pause the save asked for, in milliseconds
    bool forbidNewFiles = false;           // creating a file in the folder is denied
    DWORD growthError = ERROR_SUCCESS;     // the first change of a file's size fails so
    DWORD writeError = ERROR_SUCCESS;      // every write fails so
    int renameRefusals = 0;                // renames refused with a sharing violation first
    DWORD basicInfoError = ERROR_SUCCESS;  // setting a file's times and attributes fails so
    bool scanNewFiles = false;             // a scanner opens each new file, sharing everything
    std::function<void()> duringWrite;     // what another program does while the save writes
    std::vector<std::unique_ptr<OtherOpener>> scanned;  // its handles
};

Stage* g_stage = nullptr;
FileCalls::Table g_system;

void WINAPI countedSleep(DWORD milliseconds) {
    g_stage->pauses.push_back(milliseconds);
    if (static_cast<int>(g_stage->pauses.size()) == g_stage->releaseAfterPauses) {
        g_stage->holder.reset();
    }
}

HANDLE WINAPI stagedCreateFile(LPCWSTR name, DWORD access, DWORD sharing,
                               LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                               HANDLE model) {
    if (disposition == CREATE_NEW && g_stage->forbidNewFiles) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    HANDLE file = g_system.createFile(name, access, sharing, security, disposition, flags, model);
    if (file != INVALID_HANDLE_VALUE && disposition == CREATE_NEW && g_stage->scanNewFiles) {
        g_stage->scanned.push_back(
            std::make_unique<OtherOpener>(Utf8FromPath(std::filesystem::path(name)), GENERIC_READ,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE));
    }
    return file;
}

BOOL WINAPI stagedWriteFile(HANDLE file, LPCVOID bytes, DWORD size, LPDWORD written,
                            LPOVERLAPPED overlapped) {
    if (g_stage->duringWrite) {
        std::exchange(g_stage->duringWrite, nullptr)();
    }
    if (g_stage->writeError != ERROR_SUCCESS) {
        SetLastError(g_stage->writeError);
        return FALSE;
    }
    return g_system.writeFile(file, bytes, size, written, overlapped);
}

BOOL WINAPI stagedSetEndOfFile(HANDLE file) {
    if (g_stage->growthError != ERROR_SUCCESS) {
        SetLastError(std::exchange(g_stage->growthError, ERROR_SUCCESS));
        return FALSE;
    }
    return g_system.setEndOfFile(file);
}

BOOL WINAPI stagedSetFileInformation(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID info,
                                     DWORD size) {
    if (kind == FileBasicInfo && g_stage->basicInfoError != ERROR_SUCCESS) {
        SetLastError(g_stage->basicInfoError);
        return FALSE;
    }
    if (kind == FileRenameInfo && g_stage->renameRefusals > 0) {
        --g_stage->renameRefusals;
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    return g_system.setFileInformation(file, kind, info, size);
}

// Puts the staged calls in the save's table for the lifetime of the object.
class StagedCalls {
public:
    explicit StagedCalls(Stage& stage) {
        g_system = FileCalls::Calls();
        g_stage = &stage;
        FileCalls::Table& calls = FileCalls::Calls();
        calls.sleep = countedSleep;
        calls.createFile = stagedCreateFile;
        calls.writeFile = stagedWriteFile;
        calls.setEndOfFile = stagedSetEndOfFile;
        calls.setFileInformation = stagedSetFileInformation;
    }
    StagedCalls(const StagedCalls&) = delete;
    StagedCalls& operator=(const StagedCalls&) = delete;
    ~StagedCalls() {
        FileCalls::Calls() = g_system;
        g_stage = nullptr;
    }
};

void holdDestination(Stage& stage, const std::string& path, DWORD access, DWORD sharing,
                     int releaseAfterPauses) {
    stage.holder = std::make_unique<OtherOpener>(path, access, sharing);
    ASSERT_TRUE(stage.holder->isOpen());
    stage.releaseAfterPauses = releaseAfterPauses;
}

enum class Left { OldFile, NewFile, Nothing };

struct NeighbourCase {
    const char* neighbour;
    bool destinationExists;
    std::function<void(Stage&, const std::string& destination)> stage;
    const char* message;  // "" when the save succeeds
    Left left;            // what the destination holds afterwards
    std::size_t pauses;   // how many pauses the save waited for another program
};

constexpr std::size_t kAllPauses = 8;
constexpr DWORD kLongestWait = 2000;  // milliseconds, all pauses together

TEST(SaveTactic, AmongOtherProgramsLeavesTheOldFileOrTheNewOneAndNothingElse) {
    const NeighbourCase cases[] = {
        {"nobody", true, [](Stage&, const std::string&) {}, "", Left::NewFile, 0},
        {"a scanner holding the old file for three pauses", true,
         [](Stage& s, const std::string& d) {
             holdDestination(s, d, GENERIC_READ, FILE_SHARE_READ, 3);
         },
         "", Left::NewFile, 3},
        {"a scanner holding the old file throughout", true,
         [](Stage& s, const std::string& d) {
             holdDestination(s, d, GENERIC_READ, FILE_SHARE_READ, -1);
         },
         "I/O error 32; another program has the file open", Left::OldFile, kAllPauses},
        {"a program holding the old file without any sharing", true,
         [](Stage& s, const std::string& d) { holdDestination(s, d, GENERIC_READ, 0, -1); },
         "I/O error 32; another program has the file open", Left::OldFile, kAllPauses},
        {"the game holding the old file with read and write sharing (written in place)", true,
         [](Stage& s, const std::string& d) {
             holdDestination(s, d, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             -1);
         },
         "", Left::NewFile, kAllPauses},
        {"a folder that forbids new files (written in place)", true,
         [](Stage& s, const std::string&) { s.forbidNewFiles = true; }, "", Left::NewFile, 0},
        {"a folder that forbids new files, for a new name", false,
         [](Stage& s, const std::string&) { s.forbidNewFiles = true; }, "File access denied",
         Left::Nothing, 0},
        {"a folder that forbids new files, on a disk too full to grow the file", true,
         [](Stage& s, const std::string&) {
             s.forbidNewFiles = true;
             s.growthError = ERROR_DISK_FULL;
         },
         "Disk full", Left::OldFile, 0},
        {"the game with read and write sharing, on a disk too full to grow the file", true,
         [](Stage& s, const std::string& d) {
             holdDestination(s, d, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             -1);
             s.growthError = ERROR_DISK_FULL;
         },
         "Disk full", Left::OldFile, kAllPauses},
        {"a scanner opening the new file with every sharing, on a full disk", true,
         [](Stage& s, const std::string&) {
             s.scanNewFiles = true;
             s.writeError = ERROR_DISK_FULL;
         },
         "Disk full", Left::OldFile, 0},
        {"a scanner opening the new file with every sharing, for a new name", false,
         [](Stage& s, const std::string&) { s.scanNewFiles = true; }, "", Left::NewFile, 0},
        {"a FAT drive that cannot take the old file's creation time and attributes", true,
         [](Stage& s, const std::string&) { s.basicInfoError = ERROR_GEN_FAILURE; }, "",
         Left::NewFile, 0},
        {"a sync client refusing the new name twice", false,
         [](Stage& s, const std::string&) { s.renameRefusals = 2; }, "", Left::NewFile, 2},
        {"a sync client refusing the moves of a replacement twice", true,
         [](Stage& s, const std::string&) { s.renameRefusals = 2; }, "", Left::NewFile, 2},
        {"a read-only file taking the name during the save", false,
         [](Stage& s, const std::string& d) {
             s.duringWrite = [d] {
                 WriteBytes(d, Bytes(700, 0x7E));
                 SetFileAttributesW(PathFromUtf8(d).c_str(), FILE_ATTRIBUTE_READONLY);
             };
         },
         "File access denied", Left::OldFile, 0},
        {"a sync client refusing every rename", true,
         [](Stage& s, const std::string&) { s.renameRefusals = 100; },
         "I/O error 32; another program has the file open", Left::OldFile, kAllPauses},
    };
    const Bytes old(700, 0x7E);  // shorter than the new file, which must grow it in place
    for (const auto& c : cases) {
        SCOPED_TRACE(c.neighbour);
        TempDir dir;
        const std::string path = dir / "Press.tac";
        if (c.destinationExists) {
            WriteBytes(path, old);
        }
        Stage stage;
        std::string message;
        {
            const StagedCalls staged(stage);
            c.stage(stage, path);
            message = SaveError(BlockOf(1), path);
        }
        stage.holder.reset();
        stage.scanned.clear();
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(stage.pauses.size(), c.pauses);
        EXPECT_LE(std::accumulate(stage.pauses.begin(), stage.pauses.end(), DWORD{0}),
                  kLongestWait);
        switch (c.left) {
            case Left::NewFile:
                EXPECT_EQ(ReadBytes(path), ImageFor("Press", BlockOf(1)));
                break;
            case Left::OldFile:
                EXPECT_EQ(ReadBytes(path), old);
                break;
            case Left::Nothing:
                break;
        }
        SetFileAttributesW(PathFromUtf8(path).c_str(), FILE_ATTRIBUTE_NORMAL);
        EXPECT_EQ(dir.entries(), c.left == Left::Nothing ? std::vector<std::string>{}
                                                         : std::vector<std::string>{"Press.tac"});
    }
}

// Without replacing, an existing file is refused as existing, as on every system, not with the
// access denied that creating the new file meets first in a folder that forbids new files.
TEST(SaveTactic, KeepRefusesAnExistingFileAsSuchInAFolderThatForbidsNewFiles) {
    TempDir dir;
    const std::string path = dir / "Press.tac";
    const Bytes old(700, 0x7E);
    WriteBytes(path, old);
    Stage stage;
    stage.forbidNewFiles = true;
    const StagedCalls staged(stage);
    EXPECT_THROW(SaveTactic(BlockOf(1), Choose(path), ExistingFile::Keep), DestinationExistsError);
    EXPECT_EQ(ReadBytes(path), old);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"Press.tac"});
}

// The game keeps its handle: what it reads through it afterwards is the new file.
TEST(SaveTactic, WritesInPlaceUnderTheGamesOpenHandle) {
    TempDir dir;
    const std::string path = dir / "Press.tac";
    WriteBytes(path, Bytes(1200, 0x7E));  // longer than the new file: cut to its size
    Stage stage;
    const StagedCalls staged(stage);
    HANDLE game = CreateFileW(PathFromUtf8(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(game, INVALID_HANDLE_VALUE);
    EXPECT_EQ(SaveError(BlockOf(1), path), "");
    Bytes seen(2000);
    DWORD read = 0;
    ASSERT_TRUE(ReadFile(game, seen.data(), static_cast<DWORD>(seen.size()), &read, nullptr));
    seen.resize(read);
    CloseHandle(game);
    EXPECT_EQ(seen, ImageFor("Press", BlockOf(1)));
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"Press.tac"});
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (const char c : text) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line += c;
        }
    }
    return lines;
}

// What a save ended before call stopAt (1 is the first) may leave, read from the calls of a
// whole save: beside the destination, the temporary file, empty, when it ends between the
// file's creation and its mark to disappear with its handle; the new file whole under its hidden
// name while that mark is cleared and the file has not taken the destination's name; the old
// file under its hidden name once it has moved aside and until it is marked. Between those two
// renames nothing is under the destination's name.
struct AllowedAtTheEnd {
    bool emptyTemporary = false;
    bool newUnderItsHiddenName = false;
    bool oldMovedAside = false;
    bool noDestination = false;
};

AllowedAtTheEnd allowedAt(const std::vector<std::string>& calls, std::size_t stopAt,
                          bool replacing) {
    const std::size_t at = stopAt - 1;  // the call not made
    bool marked = false;                // the last mark set or cleared was set
    int renamesSinceCleared = 0;        // renames that succeeded since it was cleared
    for (std::size_t i = 0; i < at; ++i) {
        if (calls[i] == "setFileInformation delete") {
            marked = true;
        } else if (calls[i] == "setFileInformation keep") {
            marked = false;
            renamesSinceCleared = 0;
        } else if (calls[i] == "setFileInformation rename") {
            ++renamesSinceCleared;
        }
    }
    const int renamesToCommit = replacing ? 2 : 1;
    const bool committing = !marked && renamesSinceCleared < renamesToCommit;
    const bool movedAside = replacing && !marked && renamesSinceCleared >= 1;
    return {
        .emptyTemporary =
            calls[at] == "setFileInformation delete" && at > 0 && calls[at - 1] == "createFile",
        .newUnderItsHiddenName = committing,
        .oldMovedAside = movedAside,
        .noDestination = movedAside && committing,
    };
}

// What the folder holds after a save ended before call stopAt: "" or what is wrong.
std::string checkEndedSave(const TempDir& dir, const std::vector<std::string>& calls,
                           std::size_t stopAt, const std::optional<Bytes>& old,
                           const Bytes& written) {
    std::string wrong;
    const std::string path = dir / "Press.tac";
    const AllowedAtTheEnd allowed = allowedAt(calls, stopAt, old.has_value());
    const bool exists = std::filesystem::exists(PathFromUtf8(path));
    const bool wholeOrGone = exists ? ReadBytes(path) == written || (old && ReadBytes(path) == *old)
                                    : !old || allowed.noDestination;
    if (!wholeOrGone) {
        wrong += "the destination is neither the old file nor the new one; ";
    }
    for (const std::string& name : dir.entries()) {
        if (name == "Press.tac") {
            continue;
        }
        const Bytes content = ReadBytes(dir / name);
        const bool named = name.starts_with(".velloquin-");
        if (!(named && ((allowed.emptyTemporary && content.empty()) ||
                        (allowed.newUnderItsHiddenName && content == written) ||
                        (allowed.oldMovedAside && old && content == *old)))) {
            wrong += "a stray " + name + " of " + std::to_string(content.size()) + " bytes; ";
        }
    }
    return wrong;
}

// A program ended at any instant of a save (the task manager, a shutdown, a crash) leaves the
// destination old or new and whole, and beside it at most the one trace docs/reliability.md names
// for that instant (see allowedAt). end_during_save, beside this test program, is ended by the
// system before the call it is told.
TEST(SaveTactic, EndedAtAnyCallTheFolderHoldsTheOldFileOrTheNewOne) {
    std::wstring self(MAX_PATH, L'\0');
    self.resize(GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
    const std::string helper =
        Utf8FromPath(std::filesystem::path(self).parent_path() / "end_during_save.exe");
    const Bytes written(944, 0x11);  // what end_during_save saves
    for (const bool destinationExists : {false, true}) {
        SCOPED_TRACE(destinationExists ? "replacing a file" : "a new name");
        const std::optional<Bytes> old =
            destinationExists ? std::optional<Bytes>(Bytes(700, 0x7E)) : std::nullopt;
        std::vector<std::string> calls;
        {
            TempDir dir;
            if (old) {
                WriteBytes(dir / "Press.tac", *old);
            }
            const ProgramResult whole = RunProgram(helper, {dir / "Press.tac"});
            ASSERT_EQ(whole.status, 0) << whole.err;
            EXPECT_EQ(ReadBytes(dir / "Press.tac"), written);
            EXPECT_EQ(dir.entries(), std::vector<std::string>{"Press.tac"});
            calls = linesOf(whole.out);
        }
        ASSERT_FALSE(calls.empty());
        std::printf("%s: %zu points\n", destinationExists ? "replacing" : "a new name",
                    calls.size());
        for (std::size_t stopAt = 1; stopAt <= calls.size(); ++stopAt) {
            TempDir dir;
            if (old) {
                WriteBytes(dir / "Press.tac", *old);
            }
            const ProgramResult ended =
                RunProgram(helper, {dir / "Press.tac", std::to_string(stopAt)});
            EXPECT_EQ(ended.status, 3) << "call " << stopAt << ": " << ended.err;
            EXPECT_EQ(checkEndedSave(dir, calls, stopAt, old, written), "")
                << "ended before call " << stopAt << " of " << calls.size() << ", "
                << calls[stopAt - 1];
        }
    }
}

}  // namespace

}  // namespace velloquin
