// pkm2tac saving as a careful user and a hostile one would find it: links planted in shared
// folders, one run writing the same name twice, file systems without the usual guarantees,
// failing system calls, memory running out, names that would drive a terminal. Run in process,
// with faults staged through the save's table of system calls and as another user in a child
// process; links planted by other users and a terminal run the real program.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "FileCalls.h"
#include "FolderLock.h"
#include "MatchBuilder.h"
#include "NewFails.h"
#include "Pkm2tacRuns.h"
#include "SaveFixtures.h"
#include "StagedCalls.h"
#include "TempDir.h"
#include "Unprivileged.h"
#include "velloquin/ErrorText.h"

namespace velloquin {

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

const Bytes kOld(300, 0x7E);

Bytes TacticFor(const std::string& name, std::uint8_t fill) {
    return ImageFor(name, BlockOf(fill));
}

// Runs the built pkm2tac as RunPkm2tacProgram does, but as the unprivileged caller, through
// launcher when given.
ProgramResult RunPkm2tacAsUnprivileged(const std::vector<std::string>& args, const fs::path& cwd,
                                       const std::vector<std::string>& launcher = {}) {
    std::vector<std::string> words = UnprivilegedLauncher();
    words.insert(words.end(), launcher.begin(), launcher.end());
    return RunProgram(RunnableByUnprivileged(PKM2TAC_PATH), args, cwd, {}, words);
}

// Links another user planted in a sticky world-writable folder (say /tmp) for a run that
// writes into that folder.
TEST(Pkm2tacSave, LinksInASharedFolderAreFollowedOnlyWhereTheKernelWould) {
    if (!RunningAsRoot()) {
        GTEST_SKIP() << "planting a link as another user needs root";
    }
    enum class Caller { Root, Unprivileged };
    const struct {
        const char* what;
        Caller caller;
        uid_t linkOwner;
        const char* linkTarget;
        bool force;
        std::string error;
        std::optional<Bytes> targetAfter;
    } cases[] = {
        {"someone's dangling link", Caller::Root, kOtherThrowawayId, "../guarded/new.tac", false,
         "pkm2tac: m.pkm: shared/m-1.tac already exists (use --force to replace it)\n",
         std::nullopt},
        {"someone's dangling link, forced", Caller::Root, kOtherThrowawayId, "../guarded/new.tac",
         true, "pkm2tac: m.pkm: shared/m-1.tac: File access denied.\n", std::nullopt},
        {"someone's link to a guarded file", Caller::Root, kOtherThrowawayId, "../guarded/old.tac",
         false, "pkm2tac: m.pkm: shared/m-1.tac already exists (use --force to replace it)\n",
         kOld},
        {"someone's link to a guarded file, forced", Caller::Root, kOtherThrowawayId,
         "../guarded/old.tac", true, "pkm2tac: m.pkm: shared/m-1.tac: File access denied.\n", kOld},
        {"the folder owner's link, forced", Caller::Root, 0, "../guarded/old.tac", true, "",
         TacticFor("m-1", 1)},
        {"the caller's own link, forced", Caller::Unprivileged, kThrowawayId, "../own/old.tac",
         true, "", TacticFor("m-1", 1)},
        {"someone's link to the caller's file, forced", Caller::Unprivileged, kOtherThrowawayId,
         "../own/old.tac", true, "pkm2tac: m.pkm: shared/m-1.tac: File access denied.\n", kOld},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TempDir dir;
        WriteBytes(dir / "m.pkm", MatchOf(BlocksInARow({BlockOf(1)})));
        for (const char* folder : {"shared", "guarded", "own"}) {
            fs::create_directory(dir.path() / folder);
            WriteBytes(dir / folder + "/old.tac", kOld);
        }
        ::chmod((dir / "shared").c_str(), 01777);
        GiveToUnprivileged(dir / "own");
        GiveToUnprivileged(dir / "own/old.tac");
        const std::string link = dir / "shared/m-1.tac";
        fs::create_symlink(c.linkTarget, link);
        ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
        std::vector<std::string> args = {"-t1", "-o", "shared/m-1", "m.pkm"};
        if (c.force) {
            args.insert(args.begin(), "-f");
        }
        // Another user needs a process of its own; root's runs stay in this one.
        const ProgramResult result = c.caller == Caller::Root
                                         ? RunPkm2tacInProcess(args, dir.path())
                                         : RunPkm2tacAsUnprivileged(args, dir.path());
        EXPECT_EQ(result.err, c.error);
        EXPECT_EQ(result.status, c.error.empty() ? 0 : 1);
        const std::string target = (fs::path(dir / "shared") / c.linkTarget).lexically_normal();
        EXPECT_EQ(ContentOf(target), c.targetAfter);
        EXPECT_TRUE(fs::is_symlink(link));
        std::vector<std::string> files = {"guarded/old.tac", "m.pkm", "own/old.tac",
                                          "shared/m-1.tac", "shared/old.tac"};
        if (c.targetAfter && !fs::path(c.linkTarget).filename().string().starts_with("old")) {
            files.push_back(fs::path(target).lexically_relative(dir.path()).string());
        }
        EXPECT_EQ(FilesUnder(dir.path()), files);
    }
}

// The same rule for a link anywhere on the path: `-d shared/tactics`, where tactics is a link
// in a sticky world-writable folder, leads on only where the kernel would follow that link.
TEST(Pkm2tacSave, LinksEarlierOnThePathAreFollowedOnlyWhereTheKernelWould) {
    if (!RunningAsRoot()) {
        GTEST_SKIP() << "planting a link as another user needs root";
    }
    enum class Caller { Root, Unprivileged };
    const std::string denied = "pkm2tac: m.pkm: shared/tactics/m-1.tac: File access denied.\n";
    const struct {
        const char* what;
        Caller caller;
        mode_t sharedMode;
        uid_t linkOwner;
        std::vector<std::string> args;
        std::string err;
        const char* written;  // the file written, if any
    } cases[] = {
        {"someone's link, forced",
         Caller::Root,
         01777,
         kOtherThrowawayId,
         {"-f", "-d", "shared/tactics"},
         denied,
         nullptr},
        {"someone's link",
         Caller::Root,
         01777,
         kOtherThrowawayId,
         {"-d", "shared/tactics"},
         denied,
         nullptr},
        {"someone's link, then a folder",
         Caller::Root,
         01777,
         kOtherThrowawayId,
         {"-d", "shared/tactics/sub"},
         "pkm2tac: m.pkm: shared/tactics/sub/m-1.tac: File access denied.\n",
         nullptr},
        {"someone's link as -o",
         Caller::Root,
         01777,
         kOtherThrowawayId,
         {"-o", "shared/tactics/m-1"},
         denied,
         nullptr},
        {"the folder owner's link",
         Caller::Root,
         01777,
         0,
         {"-d", "shared/tactics"},
         "",
         "guarded/m-1.tac"},
        {"someone's link in a folder without the sticky bit",
         Caller::Root,
         0777,
         kOtherThrowawayId,
         {"-d", "shared/tactics"},
         "",
         "guarded/m-1.tac"},
        {"the caller's own link",
         Caller::Unprivileged,
         01777,
         kThrowawayId,
         {"-d", "shared/tactics"},
         "",
         "guarded/m-1.tac"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TempDir dir;
        WriteBytes(dir / "m.pkm", MatchOf(BlocksInARow({BlockOf(1)})));
        fs::create_directory(dir.path() / "shared");
        fs::create_directories(dir.path() / "guarded/sub");
        ::chmod((dir / "shared").c_str(), c.sharedMode);
        if (c.caller == Caller::Unprivileged) {
            GiveToUnprivileged(dir / "guarded");
        }
        const std::string link = dir / "shared/tactics";
        fs::create_symlink("../guarded", link);
        ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), {"-q", "-t1"});
        args.emplace_back("m.pkm");
        const ProgramResult result = c.caller == Caller::Root
                                         ? RunPkm2tacInProcess(args, dir.path())
                                         : RunPkm2tacAsUnprivileged(args, dir.path());
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.status, c.err.empty() ? 0 : 1);
        std::vector<std::string> files = {"m.pkm", "shared/tactics"};
        if (c.written != nullptr) {
            files.insert(files.begin(), c.written);
            EXPECT_EQ(ContentOf(dir / c.written), TacticFor("m-1", 1));
        }
        EXPECT_EQ(FilesUnder(dir.path()), files);
    }
}

// Folders on the way need only be searched, as for any other program: a home folder of mode
// 0711, say.
TEST(Pkm2tacSave, FoldersOnTheWayThatMayOnlyBeSearchedArePassedThrough) {
    const TempDir dir;
    WriteBytes(dir / "m.pkm", MatchOf(BlocksInARow({BlockOf(1)})));
    fs::create_directories(dir.path() / "locked/out");
    GiveToUnprivileged(dir / "locked/out");
    ::chmod((dir / "locked").c_str(), 0111);
    const ProgramResult result =
        RunPkm2tacAsUnprivileged({"-q", "-t1", "-d", "locked/out", "m.pkm"}, dir.path());
    ::chmod((dir / "locked").c_str(), 0755);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(ContentOf(dir / "locked/out/m-1.tac"), TacticFor("m-1", 1));
    EXPECT_EQ(FilesUnder(dir.path()), (std::vector<std::string>{"locked/out/m-1.tac", "m.pkm"}));
}

// A drop box: a folder the caller may write into but not list is saved into as `echo > drop/x`
// would write there.
TEST(Pkm2tacSave, AFolderTheCallerMayWriteButNotReadTakesTheFile) {
    const TempDir dir;
    WriteBytes(dir / "m.pkm", MatchOf(BlocksInARow({BlockOf(1)})));
    fs::create_directories(dir.path() / "drop");
    ::chmod((dir / "drop").c_str(), 0733);
    const ProgramResult result =
        RunPkm2tacAsUnprivileged({"-q", "-t1", "-o", "drop/x", "m.pkm"}, dir.path());
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(ContentOf(dir / "drop/x.tac"), TacticFor("x", 1));
}

// A folder made a component at a time under at, each relative to the one before, so that its
// path reaches length; returns that path.
std::string DeepFolderOf(const std::string& at, std::size_t length) {
    std::string folder = at;
    int fd = ::open(at.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (fd >= 0 && folder.size() + 1 < length) {
        const std::string component(std::min<std::size_t>(200, length - folder.size() - 1), 'd');
        const int next = ::mkdirat(fd, component.c_str(), 0755) == 0
                             ? ::openat(fd, component.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                             : -1;
        ::close(fd);
        fd = next;
        folder += "/" + component;
    }
    ::close(fd);
    return folder;
}

// A collection's folder whose path fits PATH_MAX, its files' paths not: each file is opened, read
// and checked through the folder, so a second run finds the first run's tactics there, and a
// message names each path once.
TEST(Pkm2tacSave, FilesWhosePathsPassPathMaxAreReadThroughTheirFolder) {
    const TempDir dir;
    WriteBytes(dir / "m.pkm", MatchOf(BlocksInARow({BlockOf(1), BlockOf(2)})));
    // "/m-1.tac" takes each file's path past PATH_MAX.
    const std::string folder = DeepFolderOf(dir.path().string(), PATH_MAX - 4);
    ASSERT_EQ(folder.size(), std::size_t{PATH_MAX} - 4);
    const std::string file1 = folder + "/m-1.tac";
    const std::string file2 = folder + "/m-2.tac";
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::string out;
        std::string err;
        int status;
    } runs[] = {
        {"the first run writes",
         {"-d", folder, "m.pkm"},
         "m.pkm: tactic 1 -> " + file1 + " (tactic name \"m-1\")\nm.pkm: tactic 2 -> " + file2 +
             " (tactic name \"m-2\")\n",
         "",
         0},
        {"the second finds the tactics there",
         {"-d", folder, "m.pkm"},
         "m.pkm: tactic 1 is the same as " + file1 +
             ", not written\nm.pkm: tactic 2 is the same as " + file2 + ", not written\n",
         "",
         0},
        {"a chosen name that exists",
         {"-t1", "-o", folder + "/m-1", "m.pkm"},
         "",
         "pkm2tac: m.pkm: " + file1 + " already exists (use --force to replace it)\n",
         1},
        {"--unique knows the folder's tactics",
         {"-u", "-d", folder, "m.pkm"},
         "m.pkm: tactic 1 is the same as " + file1 +
             ", not written\nm.pkm: tactic 2 is the same as " + file2 + ", not written\n",
         "",
         0},
        {"--duplicates reads each file",
         {"--duplicates", folder},
         "",
         "pkm2tac: 2 tactic files read; 0 tactics are in more than one (0 files).\n",
         0},
        {"--force replaces through the folder",
         {"-f", "-t1", "-o", folder + "/m-1", "m.pkm"},
         "m.pkm: tactic 1 -> " + file1 + " (tactic name \"m-1\")\n",
         "",
         0},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.what);
        const ProgramResult result = RunPkm2tacInProcess(run.args, dir.path());
        EXPECT_EQ(result.out, run.out);
        EXPECT_EQ(result.err, run.err);
        EXPECT_EQ(result.status, run.status);
    }
}

// Two seasons' matches of one name want the same file names: the second season's tactics take
// the next free names, with --force as well, since a run never replaces what it wrote itself.
TEST(Pkm2tacSave, ARunNeverReplacesWhatItWroteItself) {
    for (const bool force : {false, true}) {
        SCOPED_TRACE(force ? "--force" : "without --force");
        const TempDir dir;
        fs::create_directories(dir.path() / "season1");
        fs::create_directories(dir.path() / "season2");
        fs::create_directories(dir.path() / "out");
        WriteBytes(dir / "season1/Derby.pkm", MatchOf(BlocksInARow({BlockOf(1), BlockOf(2)})));
        WriteBytes(dir / "season2/Derby.pkm", MatchOf(BlocksInARow({BlockOf(3), BlockOf(4)})));
        std::vector<std::string> args = {"-d", "out", "season1/Derby.pkm", "season2/Derby.pkm"};
        if (force) {
            args.insert(args.begin(), "-f");
        }
        const ProgramResult result = RunPkm2tacInProcess(args, dir.path());
        EXPECT_EQ(
            result.out,
            "season1/Derby.pkm: tactic 1 -> out/Derby-1.tac (tactic name \"Derby-1\")\n"
            "season1/Derby.pkm: tactic 2 -> out/Derby-2.tac (tactic name \"Derby-2\")\n"
            "season2/Derby.pkm: tactic 1 -> out/Derby-1 (2).tac (tactic name \"Derby-1 (2)\")\n"
            "season2/Derby.pkm: tactic 2 -> out/Derby-2 (2).tac (tactic name \"Derby-2 (2)\")\n");
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(ContentOf(dir / "out/Derby-1.tac"), TacticFor("Derby-1", 1));
        EXPECT_EQ(ContentOf(dir / "out/Derby-2.tac"), TacticFor("Derby-2", 2));
        EXPECT_EQ(ContentOf(dir / "out/Derby-1 (2).tac"), TacticFor("Derby-1 (2)", 3));
        EXPECT_EQ(ContentOf(dir / "out/Derby-2 (2).tac"), TacticFor("Derby-2 (2)", 4));
        EXPECT_EQ(FilesUnder(dir.path() / "out"),
                  (std::vector<std::string>{"Derby-1 (2).tac", "Derby-1.tac", "Derby-2 (2).tac",
                                            "Derby-2.tac"}));
    }
}

// What a file system or another program does under a run of pkm2tac in process, staged through
// the save's table of system calls.
struct Faults {
    bool noUnnamedFiles = false;
    bool noRenamesThatKeepOrSwap = false;  // neither RENAME_NOREPLACE nor RENAME_EXCHANGE
    bool noHardLinks = false;
    // Numbers names rather than files, as sshfs does: a name a link makes has a number of its
    // own, seen by fstatat, for as long as it is not renamed.
    bool numbersNames = false;
    // Each flush, close or write of a file being written fails with these, where not 0; a close
    // that fails closes the file all the same, as NFS reporting a failed write-back does.
    int flushError = 0;
    int closeError = 0;
    int writeError = 0;
    bool shortWrites = false;  // each write of a file writes 7 bytes at most
    int modeError = 0;         // fchmod fails so, as where the file system cannot hold a mode
    // What another program does just before the first flush of a file: moves a file or a folder,
    // links or changes a file.
    std::function<void()> beforeFirstFlush{};
    // The same, just before the first rename (on a file system without exchanges, after the
    // last check the save can make before it).
    std::function<void()> beforeFirstRename{};
};

// The faults of the run, what the run met, and the table's rows as they were.
Faults g_faults;
bool g_flushedOnce = false;
bool g_renamedOnce = false;
std::vector<mode_t> g_modesWritten;            // the file's mode at each write of it
std::vector<std::string> g_replacedWhileOpen;  // names a rename replaced while a file was open
FileCalls::Table g_rows;

int failWith(int error) {
    errno = error;
    return -1;
}

bool isWrittenFile(int fd) {
    struct stat status {};
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && (flags & O_ACCMODE) != O_RDONLY && ::fstat(fd, &status) == 0 &&
           S_ISREG(status.st_mode);
}

// A FUSE file system keeps a file that is replaced while open as a visible .fuse_hidden… file
// until it is closed: the names that a rename would replace so are recorded.
void recordIfOpen(int folder, const char* name) {
    struct stat target {};
    if (::fstatat(folder, name, &target, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(target.st_mode)) {
        return;
    }
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        struct stat open {};
        if (::stat(entry.path().c_str(), &open) == 0 && open.st_dev == target.st_dev &&
            open.st_ino == target.st_ino) {
            g_replacedWhileOpen.emplace_back(name);
            return;
        }
    }
}

int flush(int fd) {
    if (g_faults.flushError != 0 && isWrittenFile(fd)) {
        return failWith(g_faults.flushError);
    }
    if (g_faults.beforeFirstFlush && !g_flushedOnce && isWrittenFile(fd)) {
        g_flushedOnce = true;
        g_faults.beforeFirstFlush();
    }
    return g_rows.fsync(fd);
}

int closeFile(int fd) {
    const bool fails = g_faults.closeError != 0 && isWrittenFile(fd);
    const int result = g_rows.close(fd);
    return fails ? failWith(g_faults.closeError) : result;
}

ssize_t writeFile(int fd, const void* bytes, std::size_t count) {
    if (isWrittenFile(fd)) {
        struct stat status {};
        ::fstat(fd, &status);
        g_modesWritten.push_back(status.st_mode & 07777);
        if (g_faults.writeError != 0) {
            return failWith(g_faults.writeError);
        }
        if (g_faults.shortWrites) {
            count = std::min<std::size_t>(count, 7);
        }
    }
    return g_rows.write(fd, bytes, count);
}

// The names linked while sshfs is staged, whose files fstatat numbers otherwise.
std::set<std::string> g_linkedNames;

int statNumberingNames(int folder, const char* name, struct stat* status, int flags) noexcept {
    const int result = g_rows.fstatat(folder, name, status, flags);
    if (result == 0 && g_linkedNames.contains(name)) {
        status->st_ino ^= 0x5A5A5A5AU;
    }
    return result;
}

int linkNumberingNames(int fromFolder, const char* from, int toFolder, const char* to,
                       int flags) noexcept {
    const int result = g_rows.linkat(fromFolder, from, toFolder, to, flags);
    if (result == 0) {
        g_linkedNames.insert(to);
    }
    return result;
}

// Stages faults for as long as it lives.
class StagedFaults {
public:
    explicit StagedFaults(const Faults& faults) {
        g_faults = faults;
        g_flushedOnce = false;
        g_renamedOnce = false;
        g_modesWritten.clear();
        g_replacedWhileOpen.clear();
        FileCalls::Table& calls = FileCalls::Calls();
        if (faults.noUnnamedFiles) {
            calls.openUnnamed = FileCalls::PlainPosix::openUnnamed;
        }
        if (faults.noRenamesThatKeepOrSwap) {
            calls.renameWithoutReplacing = FileCalls::PlainPosix::renameWithoutReplacing;
            calls.exchange = FileCalls::PlainPosix::exchange;
        }
        if (faults.noHardLinks) {
            calls.linkat = [](int, const char*, int, const char*, int) noexcept {
                return failWith(EPERM);
            };
        }
        if (faults.modeError != 0) {
            calls.fchmod = [](int, mode_t) noexcept { return failWith(g_faults.modeError); };
        }
        g_rows = calls;
        calls.fsync = flush;
        calls.close = closeFile;
        calls.write = writeFile;
        calls.renameat = [](int from, const char* oldName, int to, const char* newName) noexcept {
            recordIfOpen(to, newName);
            if (g_faults.beforeFirstRename && !std::exchange(g_renamedOnce, true)) {
                g_faults.beforeFirstRename();
            }
            const int result = g_rows.renameat(from, oldName, to, newName);
            if (result == 0) {
                g_linkedNames.erase(oldName);
                g_linkedNames.erase(newName);
            }
            return result;
        };
        g_linkedNames.clear();
        if (faults.numbersNames) {
            calls.fstatat = statNumberingNames;
            calls.linkat = linkNumberingNames;
        }
        calls.renameWithoutReplacing = [](int folder, const char* from, const char* to) {
            recordIfOpen(folder, to);
            return g_rows.renameWithoutReplacing(folder, from, to);
        };
    }

private:
    StagedCalls m_restore;  // made first, so that it keeps the table as it was
};

const Faults kNoNoReplace = {
    .noUnnamedFiles = true, .noRenamesThatKeepOrSwap = true, .noHardLinks = true};

// sshfs: no unnamed files, no renames that keep or swap, names numbered rather than files.
const Faults kSshfs = {
    .noUnnamedFiles = true, .noRenamesThatKeepOrSwap = true, .numbersNames = true};

// Runs pkm2tac in process in cwd with faults staged.
ProgramResult RunPkm2tacWithFaults(const std::vector<std::string>& args, const fs::path& cwd,
                                   const Faults& faults) {
    const StagedFaults staged(faults);
    return RunPkm2tacInProcess(args, cwd);
}

// Runs pkm2tac with faults staged as RunPkm2tacWithFaults does, but in a child process as the
// unprivileged caller; returns its exit status, a newline and what it wrote to standard error.
std::string StatusAndErrorAsUnprivileged(const std::vector<std::string>& args, const fs::path& cwd,
                                         const Faults& faults) {
    return OutputAsUnprivileged([&] {
        const ProgramResult result = RunPkm2tacWithFaults(args, cwd, faults);
        return std::to_string(result.status) + "\n" + result.err;
    });
}

TEST(Pkm2tacSave, FailingSystemCallsAndPoorFileSystemsKeepTheOldFileOrWriteTheNewOne) {
    enum class After { Old, New, Nothing };
    const struct {
        const char* what;
        Faults faults;
        bool oldExists;
        bool force;
        std::string error;
        After after;
        std::size_t newFailsFrom = 0;  // operator new fails from this many bytes, where not 0
    } cases[] = {
        {"no unnamed files, no-clobber renames or hard links", kNoNoReplace, false, false, "",
         After::New},
        {"no unnamed files, no-clobber renames or hard links", kNoNoReplace, true, false,
         "pkm2tac: m.pkm: m-1.tac already exists (use --force to replace it)\n", After::Old},
        {"no unnamed files, no-clobber renames or hard links", kNoNoReplace, true, true, "",
         After::New},
        {"the flush fails",
         {.flushError = EIO},
         true,
         true,
         "pkm2tac: m.pkm: m-1.tac: I/O error 5; the disk reported a failure.\n",
         After::Old},
        {"the flush fails",
         {.flushError = EIO},
         false,
         false,
         "pkm2tac: m.pkm: m-1.tac: I/O error 5; the disk reported a failure.\n",
         After::Nothing},
        {"the flush of a named new file fails",
         {.noUnnamedFiles = true, .flushError = EIO},
         true,
         true,
         "pkm2tac: m.pkm: m-1.tac: I/O error 5; the disk reported a failure.\n",
         After::Old},
        {"closing a named new file fails",
         {.noUnnamedFiles = true, .closeError = EIO},
         true,
         true,
         "pkm2tac: m.pkm: m-1.tac: I/O error 1.\n",
         After::Old},
        {"the disk is full",
         {.writeError = ENOSPC},
         true,
         true,
         "pkm2tac: m.pkm: m-1.tac: Disk full.\n",
         After::Old},
        {"writes are short", {.shortWrites = true}, true, true, "", After::New},
        {"names numbered rather than files (sshfs)", kSshfs, true, true, "", After::New},
        {"no modes", {.modeError = ENOSYS}, true, true, "", After::New},
        {"modes may not be set", {.modeError = EPERM}, true, true, "", After::New},
        {"no modes, no unnamed files",
         {.noUnnamedFiles = true, .modeError = ENOSYS},
         false,
         false,
         "",
         After::New},
        {"memory runs out", {}, true, true, "pkm2tac: m.pkm: Out of memory.\n", After::Old, 200000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + (c.oldExists ? ", old file" : ", no file") +
                     (c.force ? ", forced" : ""));
        const TempDir dir;
        WriteBytes(dir / "m.pkm", MatchOf(BlocksInARow({BlockOf(1)})));
        if (c.oldExists) {
            WriteBytes(dir / "m-1.tac", kOld);
        }
        std::vector<std::string> args = {"-q", "-t1", "-o", "m-1", "m.pkm"};
        if (c.force) {
            args.insert(args.begin(), "-f");
        }
        const ProgramResult result = [&] {
            std::optional<NewFails> memory;
            if (c.newFailsFrom != 0) {
                memory.emplace(c.newFailsFrom);
            }
            return RunPkm2tacWithFaults(args, dir.path(), c.faults);
        }();
        EXPECT_EQ(result.err, c.error);
        EXPECT_EQ(result.status, c.error.empty() ? 0 : 1);
        // A file replaced while the save holds it open would stay behind on a FUSE mount.
        EXPECT_EQ(g_replacedWhileOpen, std::vector<std::string>{});
        const std::optional<Bytes> expected = c.after == After::Old ? std::optional<Bytes>(kOld)
                                              : c.after == After::New
                                                  ? std::optional<Bytes>(TacticFor("m-1", 1))
                                                  : std::nullopt;
        EXPECT_EQ(ContentOf(dir / "m-1.tac"), expected);
        const std::vector<std::string> files = c.after == After::Nothing
                                                   ? std::vector<std::string>{"m.pkm"}
                                                   : std::vector<std::string>{"m-1.tac", "m.pkm"};
        EXPECT_EQ(FilesUnder(dir.path()), files);
    }
}

TEST(Pkm2tacSave, AFileThatAppearsDuringTheSaveIsNotReplacedWithoutForce) {
    // Each way the save can give its file the name without replacing one.
    const struct {
        const char* what;
        Faults faults;
    } ways[] = {
        {"Linux: the unnamed file linked", {}},
        {"RENAME_NOREPLACE", {.noUnnamedFiles = true}},
        {"a hard link", {.noUnnamedFiles = true, .noRenamesThatKeepOrSwap = true}},
        {"an exclusive create", kNoNoReplace},
    };
    // Another program names its own file m-1.tac while pkm2tac is flushing.
    const Bytes theirs = {'t', 'h', 'e', 'i', 'r', 's'};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        const TempDir dir;
        WriteBytes(dir / "m.pkm", MatchOf(BlocksInARow({BlockOf(1)})));
        WriteBytes(dir / "theirs", theirs);
        Faults faults = way.faults;
        faults.beforeFirstFlush = [&] {
            fs::rename(dir.path() / "theirs", dir.path() / "m-1.tac");
        };
        const ProgramResult result =
            RunPkm2tacWithFaults({"-q", "-t1", "-o", "m-1", "m.pkm"}, dir.path(), faults);
        EXPECT_EQ(result.err,
                  "pkm2tac: m.pkm: m-1.tac already exists (use --force to replace it)\n");
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(ContentOf(dir / "m-1.tac"), theirs);
        EXPECT_EQ(FilesUnder(dir.path()), (std::vector<std::string>{"m-1.tac", "m.pkm"}));
    }
}

// --force over a file the player made read-only keeps it, and says why: the name the player
// chose and a name the run chose alike.
TEST(Pkm2tacSave, ForceOverAReadOnlyFileSaysTheFileIsReadOnly) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-f", "-t1", "-o", "m-1", "m.pkm"},
          std::vector<std::string>{"-f", "-t1", "m.pkm"}}) {
        SCOPED_TRACE(args.size());
        const TempDir dir;
        WriteBytes(dir / "m.pkm", MatchOf(BlocksInARow({BlockOf(1)})));
        WriteBytes(dir / "m-1.tac", TacticFor("m-1", 2));
        GiveToUnprivileged(dir.path());
        GiveToUnprivileged(dir / "m-1.tac");
        ::chmod((dir / "m-1.tac").c_str(), 0444);
        const ProgramResult result = RunPkm2tacAsUnprivileged(args, dir.path());
        EXPECT_EQ(result.err,
                  "pkm2tac: m.pkm: m-1.tac: File access denied; the file is read-only.\n");
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(ContentOf(dir / "m-1.tac"), TacticFor("m-1", 2));
        EXPECT_EQ(FilesUnder(dir.path()), (std::vector<std::string>{"m-1.tac", "m.pkm"}));
    }
}

// With --force, another program puts a file of its own under the name while pkm2tac is
// flushing: where the name was free, or in place of the old file pkm2tac checked. The file
// replaced must be one that passed the checks, through each way the save can name its file.
TEST(Pkm2tacSave, WithForceOnlyAFileThatPassedTheChecksIsReplaced) {
    const struct {
        const char* what;
        Faults faults;
    } ways[] = {
        {"Linux: unnamed file, exchange", {}},
        {"a named file, exchange", {.noUnnamedFiles = true}},
        {"no exchange: checked, then renamed", {.noRenamesThatKeepOrSwap = true}},
        {"an exclusive create", kNoNoReplace},
        {"sshfs: no exchange, names numbered", kSshfs},
    };
    enum class Newcomer { HardLinked, Fifo, ReadOnly, Plain };
    const Bytes theirs = {'t', 'h', 'e', 'i', 'r', 's'};
    const struct {
        const char* what;
        Newcomer newcomer;
        std::string err;
        std::vector<std::string> files;
    } cases[] = {
        {"a file with a second name",
         Newcomer::HardLinked,
         "pkm2tac: m.pkm: m-1.tac: File has other hard links, not replaced.\n",
         {"m-1.tac", "m.pkm", "second"}},
        {"a FIFO",
         Newcomer::Fifo,
         "pkm2tac: m.pkm: m-1.tac: File access denied.\n",
         {"m-1.tac", "m.pkm"}},
        {"a file the caller may not write",
         Newcomer::ReadOnly,
         "pkm2tac: m.pkm: m-1.tac: File access denied; the file is read-only.\n",
         {"m-1.tac", "m.pkm"}},
        {"a plain file, which --force replaces", Newcomer::Plain, "", {"m-1.tac", "m.pkm"}},
    };
    for (const auto& way : ways) {
        for (const bool oldExists : {false, true}) {
            for (const auto& c : cases) {
                SCOPED_TRACE(std::string(way.what) +
                             (oldExists ? ", in place of the old file, " : ", ") + c.what);
                const TempDir dir;
                WriteBytes(dir / "m.pkm", MatchOf(BlocksInARow({BlockOf(1)})));
                if (oldExists) {
                    WriteBytes(dir / "m-1.tac", kOld);
                }
                if (c.newcomer == Newcomer::Fifo) {
                    ASSERT_EQ(::mkfifo((dir / "theirs").c_str(), 0644), 0);
                } else {
                    WriteBytes(dir / "theirs", theirs);
                }
                if (c.newcomer == Newcomer::HardLinked) {
                    fs::create_hard_link(dir.path() / "theirs", dir.path() / "second");
                }
                GiveToUnprivileged(dir.path());
                GiveToUnprivileged(dir / "theirs");
                GiveToUnprivileged(dir / "m-1.tac");
                if (c.newcomer == Newcomer::ReadOnly) {
                    ::chmod((dir / "theirs").c_str(), 0444);
                }
                Faults faults = way.faults;
                faults.beforeFirstFlush = [&] {
                    fs::rename(dir.path() / "theirs", dir.path() / "m-1.tac");
                };
                const std::string ended = StatusAndErrorAsUnprivileged(
                    {"-f", "-q", "-t1", "-o", "m-1", "m.pkm"}, dir.path(), faults);
                EXPECT_EQ(ended, (c.err.empty() ? "0\n" : "1\n") + c.err);
                if (c.newcomer == Newcomer::Fifo) {
                    EXPECT_TRUE(fs::is_fifo(dir.path() / "m-1.tac"));
                } else {
                    EXPECT_EQ(ContentOf(dir / "m-1.tac"),
                              c.err.empty() ? TacticFor("m-1", 1) : theirs);
                }
                EXPECT_EQ(FilesUnder(dir.path()), c.files);
            }
        }
    }
}

// With --force, another program gives the old file a second name or makes it read-only while
// pkm2tac is flushing the new one: the file is no longer one the save may replace, so it stays,
// whatever way the save replaces files.
TEST(Pkm2tacSave, WithForceAnOldFileChangedDuringTheSaveIsNotReplaced) {
    const struct {
        const char* what;
        Faults faults;
        bool atTheRename;  // changed just before the rename rather than at the first flush
    } ways[] = {
        {"Linux: exchanged, then checked", {}, false},
        {"no exchange: checked, then renamed", {.noRenamesThatKeepOrSwap = true}, false},
        {"as plain POSIX without hard links", kNoNoReplace, false},
        // Linked aside before the rename, so that the file it replaced can be put back.
        {"no exchange, changed after the last check", {.noRenamesThatKeepOrSwap = true}, true},
        {"as plain POSIX, changed after the last check",
         {.noUnnamedFiles = true, .noRenamesThatKeepOrSwap = true},
         true},
        {"sshfs, changed at the first flush", kSshfs, false},
        {"sshfs, changed after the last check", kSshfs, true},
    };
    const struct {
        const char* what;
        void (*change)(const fs::path& folder);
        std::string err;
        std::vector<std::string> files;
        mode_t mode;
    } cases[] = {
        {"a second name",
         [](const fs::path& folder) {
             fs::create_hard_link(folder / "m-1.tac", folder / "second");
         },
         "pkm2tac: m.pkm: m-1.tac: File has other hard links, not replaced.\n",
         {"m-1.tac", "m.pkm", "second"},
         0644},
        {"made read-only",
         [](const fs::path& folder) { ::chmod((folder / "m-1.tac").c_str(), 0444); },
         "pkm2tac: m.pkm: m-1.tac: File access denied; the file is read-only.\n",
         {"m-1.tac", "m.pkm"},
         0444},
    };
    for (const auto& way : ways) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(way.what) + ", " + c.what);
            const TempDir dir;
            WriteBytes(dir / "m.pkm", MatchOf(BlocksInARow({BlockOf(1)})));
            WriteBytes(dir / "m-1.tac", kOld);
            ::chmod((dir / "m-1.tac").c_str(), 0644);
            GiveToUnprivileged(dir.path());
            GiveToUnprivileged(dir / "m-1.tac");
            Faults faults = way.faults;
            (way.atTheRename ? faults.beforeFirstRename : faults.beforeFirstFlush) = [&] {
                c.change(dir.path());
            };
            const std::string ended = StatusAndErrorAsUnprivileged(
                {"-f", "-q", "-t1", "-o", "m-1", "m.pkm"}, dir.path(), faults);
            EXPECT_EQ(ended, "1\n" + c.err);
            EXPECT_EQ(ContentOf(dir / "m-1.tac"), kOld);
            struct stat status {};
            ASSERT_EQ(::stat((dir / "m-1.tac").c_str(), &status), 0);
            EXPECT_EQ(status.st_mode & 07777, c.mode);
            EXPECT_EQ(FilesUnder(dir.path()), c.files);
        }
    }
}

// Another run holds the folder: this one says so and waits for it to end, or with --no-wait fails
// at once, having written nothing. A run that only lists takes no lock.
TEST(Pkm2tacSave, ARunWaitsForTheOneWritingIntoTheFolder) {
    const TempDir dir;
    WriteBytes(dir / "m.pkm", MatchOf(BlocksInARow({BlockOf(1)})));
    fs::create_directory(dir.path() / "out");
    auto lock = std::make_unique<FolderLock>();
    ASSERT_TRUE(lock->tryLock((dir.path() / "out").string()));

    const ProgramResult refused =
        RunPkm2tacInProcess({"--no-wait", "-d", "out", "m.pkm"}, dir.path());
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "pkm2tac: destination out: another run is writing into this folder.\n");
    EXPECT_EQ(FilesUnder(dir.path() / "out"), std::vector<std::string>{});

    const ProgramResult listed =
        RunPkm2tacInProcess({"--no-wait", "-l", "-d", "out", "m.pkm"}, dir.path());
    EXPECT_EQ(listed.status, 0) << listed.err;

    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        lock.reset();
    });
    const ProgramResult waited = RunPkm2tacInProcess({"-d", "out", "m.pkm"}, dir.path());
    release.join();
    EXPECT_EQ(waited.status, 0);
    EXPECT_EQ(waited.err,
              "pkm2tac: destination out: another run is writing into this folder; waiting for it "
              "to end.\n");
    EXPECT_EQ(FilesUnder(dir.path() / "out"), std::vector<std::string>{"m-1.tac"});
}

// Two collectors judge one file at once: both find m-1.tac no tactic file, and the other one's
// tactic takes its place while this run's save is under way. The save compares the file it takes
// out with what the run judged, puts it back and the tactic goes under the next free name (or is
// found there already, when the other run wrote the same tactic).
TEST(Pkm2tacSave, WithForceAFileThatBecameATacticDuringTheSaveIsPutBack) {
    const struct {
        const char* what;
        Faults faults;
        bool atTheRename;
    } ways[] = {
        {"Linux: exchanged, then checked", {}, false},
        {"no exchange: linked aside, then checked", {.noRenamesThatKeepOrSwap = true}, false},
        {"no exchange, changed after the last check", {.noRenamesThatKeepOrSwap = true}, true},
        {"as plain POSIX without hard links", kNoNoReplace, false},
        {"sshfs, changed after the last check", kSshfs, true},
    };
    const Bytes other = TacticFor("m-1", 9);
    const struct {
        const char* what;
        Bytes written;    // what the other run writes
        bool inPlace;     // over the old file rather than renamed over it
        std::string out;  // this run's report
        std::vector<std::string> files;
    } cases[] = {
        {"another tactic renamed over it",
         other,
         false,
         "m.pkm: tactic 1 -> m-1 (2).tac (tactic name \"m-1 (2)\")\n",
         {"m-1 (2).tac", "m-1.tac", "m.pkm"}},
        {"another tactic written over it",
         other,
         true,
         "m.pkm: tactic 1 -> m-1 (2).tac (tactic name \"m-1 (2)\")\n",
         {"m-1 (2).tac", "m-1.tac", "m.pkm"}},
        {"the same tactic renamed over it",
         TacticFor("m-1", 1),
         false,
         "m.pkm: tactic 1 is the same as m-1.tac, not written\n",
         {"m-1.tac", "m.pkm"}},
    };
    for (const auto& way : ways) {
        for (const auto& c : cases) {
            // A file renamed onto the name between the link aside and the rename is replaced
            // unchecked (docs/reliability.md): one collector per folder at a time is the remedy.
            if (way.atTheRename && !c.inPlace) {
                continue;
            }
            SCOPED_TRACE(std::string(way.what) + ", " + c.what);
            const TempDir dir;
            WriteBytes(dir / "m.pkm", MatchOf(BlocksInARow({BlockOf(1)})));
            WriteBytes(dir / "m-1.tac", kOld);
            Faults faults = way.faults;
            (way.atTheRename ? faults.beforeFirstRename : faults.beforeFirstFlush) = [&] {
                if (c.inPlace) {
                    WriteBytes(dir / "m-1.tac", c.written);
                } else {
                    WriteBytes(dir / "other", c.written);
                    fs::rename(dir / "other", dir / "m-1.tac");
                }
            };
            const ProgramResult result = RunPkm2tacWithFaults({"-f", "m.pkm"}, dir.path(), faults);
            EXPECT_EQ(result.out, c.out);
            EXPECT_EQ(result.err, "");
            EXPECT_EQ(result.status, 0);
            EXPECT_EQ(ContentOf(dir / "m-1.tac"), c.written);
            if (c.files.size() == 3) {
                EXPECT_EQ(ContentOf(dir / "m-1 (2).tac"), TacticFor("m-1 (2)", 1));
            }
            EXPECT_EQ(FilesUnder(dir.path()), c.files);
        }
    }
}

// Where the system has no unnamed files, the new content has a name from the start: others may
// read it only once it has the mode it ends with, and never more than its owner until then.
TEST(Pkm2tacSave, TheNamedNewFileIsTheOwnersAloneUntilItHasItsFinalMode) {
    const mode_t umask = ::umask(022);
    ::umask(umask);
    const struct {
        const char* what;
        std::optional<mode_t> oldMode;
        mode_t finalMode;
    } cases[] = {
        {"a new file", std::nullopt, 0666 & ~umask},
        {"replacing a file of mode 0600", 0600, 0600},
        {"replacing a file of mode 0644", 0644, 0644},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TempDir dir;
        WriteBytes(dir / "m.pkm", MatchOf(BlocksInARow({BlockOf(1)})));
        if (c.oldMode) {
            WriteBytes(dir / "m-1.tac", kOld);
            ::chmod((dir / "m-1.tac").c_str(), *c.oldMode);
        }
        const ProgramResult result = RunPkm2tacWithFaults({"-f", "-q", "-t1", "-o", "m-1", "m.pkm"},
                                                          dir.path(), {.noUnnamedFiles = true});
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(g_modesWritten, std::vector<mode_t>{0600});
        struct stat status {};
        ASSERT_EQ(::stat((dir / "m-1.tac").c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, c.finalMode);
        EXPECT_EQ(ContentOf(dir / "m-1.tac"), TacticFor("m-1", 1));
        EXPECT_EQ(FilesUnder(dir.path()), (std::vector<std::string>{"m-1.tac", "m.pkm"}));
    }
}

TEST(Pkm2tacSave, AFolderRenamedDuringTheSaveGetsTheFileAndNothingElse) {
    for (const bool force : {false, true}) {
        SCOPED_TRACE(force ? "replacing" : "new file");
        const TempDir dir;
        WriteBytes(dir / "m.pkm", MatchOf(BlocksInARow({BlockOf(1)})));
        fs::create_directory(dir.path() / "out");
        std::vector<std::string> args = {"-q", "-t1", "-o", "out/m-1", "m.pkm"};
        if (force) {
            WriteBytes(dir / "out/m-1.tac", kOld);
            args.insert(args.begin(), "-f");
        }
        const ProgramResult result = RunPkm2tacWithFaults(
            args, dir.path(),
            {.beforeFirstFlush = [&] { fs::rename(dir.path() / "out", dir.path() / "moved"); }});
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(ContentOf(dir / "moved/m-1.tac"), TacticFor("m-1", 1));
        EXPECT_EQ(FilesUnder(dir.path()), (std::vector<std::string>{"m.pkm", "moved/m-1.tac"}));
    }
}

// Runs pkm2tac in cwd with a terminal as its standard output and error; returns what the
// terminal showed, with the terminal's line ends turned back into "\n".
std::string RunOnATerminal(const std::vector<std::string>& args, const fs::path& cwd) {
    int terminal = -1;
    const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child == 0) {
        ::chdir(cwd.c_str());
        std::vector<std::string> words = {"pkm2tac"};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        ::execv(PKM2TAC_PATH, argv.data());
        std::_Exit(127);
    }
    std::string shown;
    char buffer[1024];
    for (ssize_t count = 0; (count = ::read(terminal, buffer, sizeof buffer)) > 0;) {
        shown.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(terminal);
    ::waitpid(child, nullptr, 0);
    for (std::size_t at = 0; (at = shown.find("\r\n", at)) != std::string::npos;) {
        shown.erase(at, 1);
    }
    return shown;
}

TEST(Pkm2tacSave, NamesAreShownAsStoredAndEscapedOnATerminal) {
    const std::string kRefusedCharacter =
        "Invalid filename; " + std::string(kWindowsNameCharactersRule) + ".\n";
    const struct {
        std::vector<std::string> args;
        bool terminal;
        std::string shown;
    } cases[] = {
        {{"-t1", "-o", "Ataque-日本", "m.pkm"},
         false,
         "m.pkm: tactic 1 -> Ataque-日本.tac (tactic name \"Ataque-??\")\n"},
        {{"-t1", "-o", "Ataque-€Œ", "m.pkm"},
         true,
         "m.pkm: tactic 1 -> Ataque-€Œ.tac (tactic name \"Ataque-€Œ\")\n"},
        // Refused as a name Windows cannot open, and shown as typed.
        {{"-t1", "-o", "new\nline", "m.pkm"},
         true,
         "pkm2tac: m.pkm: 'new'$'\\n''line.tac': " + kRefusedCharacter},
        {{"-t1", "-o", "new\nline", "m.pkm"},
         false,
         "pkm2tac: m.pkm: new\nline.tac: " + kRefusedCharacter},
        {{"-l", "esc\x1b[2J.pkm"},
         true,
         "pkm2tac: 'esc'$'\\033''[2J.pkm': Cannot open file "
         "'esc'$'\\033''[2J.pkm'; no such file.\n"},
        {{"-l",
          "c1\xC2\x9B"
          "2J.pkm"},
         true,
         "pkm2tac: 'c1'$'\\302\\233''2J.pkm': Cannot open "
         "file 'c1'$'\\302\\233''2J.pkm'; no such file.\n"},
        {{"-l",
          "lone\x9B"
          "2J.pkm"},
         true,
         "pkm2tac: 'lone'$'\\233''2J.pkm': Cannot open file 'lone'$'\\233''2J.pkm'; no such "
         "file.\n"},
        {{"-l", "bad\xFF\xFE.pkm"},
         true,
         "pkm2tac: 'bad'$'\\377\\376''.pkm': Cannot open file 'bad'$'\\377\\376''.pkm'; no such "
         "file.\n"},
        {{"-l", "cut\xE2\x82.pkm"},
         true,
         "pkm2tac: 'cut'$'\\342\\202''.pkm': Cannot open file 'cut'$'\\342\\202''.pkm'; no such "
         "file.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back() + (c.terminal ? " on a terminal" : ""));
        const TempDir dir;
        WriteBytes(dir / "m.pkm", MatchOf(BlocksInARow({BlockOf(1)})));
        if (c.terminal) {
            EXPECT_EQ(RunOnATerminal(c.args, dir.path()), c.shown);
        } else {
            const ProgramResult result = RunPkm2tacInProcess(c.args, dir.path());
            EXPECT_EQ(result.out + result.err, c.shown);
        }
    }
}

}  // namespace

}  // namespace velloquin
