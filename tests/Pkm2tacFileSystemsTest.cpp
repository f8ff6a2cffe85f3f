// pkm2tac saving onto the file systems and folders players have beside the usual ones: FAT and
// exFAT through FUSE (no file modes, names that ignore case, inode numbers that change), NTFS
// through ntfs-3g (Windows' attributes), sshfs, ext4 folders made append-only or immutable. Each
// runs on a real image mounted for the test, which needs root; elsewhere these tests report
// themselves skipped.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "MatchBuilder.h"
#include "MountedImage.h"
#include "Pkm2tacRuns.h"
#include "SaveFixtures.h"
#include "StagedCalls.h"
#include "TempDir.h"
#include "WindowsAttributes.h"

namespace velloquin {

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

const Bytes kOld(300, 0x7E);

enum class Folder { Plain, AppendOnly, Immutable };

TEST(Pkm2tacFileSystems, FoldersAndFileSystemsThatRefusePartsOfASave) {
    enum class After { Old, New, Nothing };
    const std::vector<std::string> fileSizeLimit = {"prlimit", "--fsize=500", "--"};
    const struct {
        const char* what;
        ImageKind kind;
        Folder folder;
        bool oldExists;
        bool force;
        std::vector<std::string> launcher;  // empty: run in process
        std::string err;
        After after;
    } cases[] = {
        {"FAT, which cannot hold a mode, replacing",
         ImageKind::FuseFat,
         Folder::Plain,
         true,
         true,
         {},
         "",
         After::New},
        {"FAT, a new file", ImageKind::FuseFat, Folder::Plain, false, false, {}, "", After::New},
        {"append-only folder, replacing: in place",
         ImageKind::Ext4,
         Folder::AppendOnly,
         true,
         true,
         {},
         "",
         After::New},
        {"append-only folder, without --force",
         ImageKind::Ext4,
         Folder::AppendOnly,
         true,
         false,
         {},
         "pkm2tac: m.pkm: mnt/out/m-1.tac already exists (use --force to replace it)\n",
         After::Old},
        {"append-only folder, a new file",
         ImageKind::Ext4,
         Folder::AppendOnly,
         false,
         false,
         {},
         "",
         After::New},
        {"immutable folder, replacing: in place",
         ImageKind::Ext4,
         Folder::Immutable,
         true,
         true,
         {},
         "",
         After::New},
        {"immutable folder, a new file",
         ImageKind::Ext4,
         Folder::Immutable,
         false,
         true,
         {},
         "pkm2tac: m.pkm: mnt/out/m-1.tac: File access denied.\n",
         After::Nothing},
        {"immutable folder, replacing beyond the file-size limit", ImageKind::Ext4,
         Folder::Immutable, true, true, fileSizeLimit,
         "pkm2tac: m.pkm: mnt/out/m-1.tac: Disk full.\n", After::Old},
        {"NTFS through ntfs-3g (hard links, no exchange), replacing",
         ImageKind::Ntfs3g,
         Folder::Plain,
         true,
         true,
         {},
         "",
         After::New},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TempDir scratch;
        const MountedImage image(c.kind, scratch.path());
        if (!image.mounted()) {
            GTEST_SKIP() << image.whyNotMounted();
        }
        WriteBytes(scratch / "m.pkm", MatchOf(BlocksInARow({BlockOf(1)})));
        const std::string out = scratch / "mnt/out";
        const std::string file = out + "/m-1.tac";
        fs::create_directory(out);
        struct stat before {};
        if (c.oldExists) {
            WriteBytes(file, kOld);
            ::chmod(file.c_str(), 0640);
            ::stat(file.c_str(), &before);
        }
        if (c.folder != Folder::Plain) {
            ASSERT_TRUE(
                SetFolderFlags(out, c.folder == Folder::AppendOnly, c.folder == Folder::Immutable));
        }
        std::vector<std::string> args = {"-q", "-t1", "-o", "mnt/out/m-1", "m.pkm"};
        if (c.force) {
            args.insert(args.begin(), "-f");
        }
        const ProgramResult result = c.launcher.empty()
                                         ? RunPkm2tacInProcess(args, scratch.path())
                                         : RunPkm2tacProgram(args, scratch.path(), {}, c.launcher);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.status, c.err.empty() ? 0 : 1);
        if (c.after == After::Nothing) {
            EXPECT_FALSE(fs::exists(file));
        } else {
            EXPECT_EQ(ReadBytes(file), c.after == After::Old ? kOld : ImageFor("m-1", BlockOf(1)));
        }
        struct stat after {};
        if (c.oldExists && ::stat(file.c_str(), &after) == 0) {
            EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
        }
        EXPECT_EQ(FilesUnder(out), c.after == After::Nothing ? std::vector<std::string>{}
                                                             : std::vector<std::string>{"m-1.tac"});
        SetFolderFlags(out, false, false);
    }
}

// Where names ignore case and inode numbers change from one look-up to the next (exFAT through
// FUSE), Derby-1.tac and derby-1.tac are one file, which no identity shows, so the second match's
// tactics take the next free names even with --force; where names keep their case (ext4) the
// same names are chosen, so that the folder copies to Windows or a FAT stick with nothing lost.
TEST(Pkm2tacFileSystems, ARunNeverReplacesWhatItWroteWhereNamesIgnoreCase) {
    const std::vector<std::string> copies = {"Derby-1.tac", "Derby-2.tac", "derby-1 (2).tac",
                                             "derby-2 (2).tac"};
    const struct {
        const char* what;
        ImageKind kind;
        std::vector<std::string> files;
    } cases[] = {
        {"exFAT", ImageKind::FuseExfat, copies},
        {"FAT", ImageKind::FuseFat, copies},
        {"ext4", ImageKind::Ext4, copies},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TempDir scratch;
        const MountedImage image(c.kind, scratch.path());
        if (!image.mounted()) {
            GTEST_SKIP() << image.whyNotMounted();
        }
        fs::create_directory(scratch.path() / "a");
        fs::create_directory(scratch.path() / "c");
        WriteBytes(scratch / "a/Derby.pkm", MatchOf(BlocksInARow({BlockOf(1), BlockOf(2)})));
        WriteBytes(scratch / "c/derby.pkm", MatchOf(BlocksInARow({BlockOf(3), BlockOf(4)})));
        const ProgramResult result = RunPkm2tacInProcess(
            {"-q", "-f", "-d", "mnt", "a/Derby.pkm", "c/derby.pkm"}, scratch.path());
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(ReadBytes(scratch / "mnt/Derby-1.tac"), ImageFor("Derby-1", BlockOf(1)));
        EXPECT_EQ(ReadBytes(scratch / "mnt/Derby-2.tac"), ImageFor("Derby-2", BlockOf(2)));
        std::vector<std::string> files = FilesUnder(scratch.path() / "mnt");
        EXPECT_EQ(files, c.files);
    }
}

// Where names ignore case, the file the folder lists as derby-1.tac is replaced under that
// spelling when the player names it Derby-1, after it was read under it: the folder keeps one
// file, listed as before, and the listed spelling serves the new tactic, not the old file. Where
// names keep their case (ext4) Derby-1.tac is another, new file.
TEST(Pkm2tacFileSystems, AFileIsReplacedUnderTheSpellingTheFolderLists) {
    const Bytes old = {'o', 'l', 'd'};
    const Bytes tactic = ImageFor("Derby-1", BlockOf(1));
    const struct {
        const char* what;
        ImageKind kind;
        std::vector<std::string> files;
        Bytes listedHolds;
    } cases[] = {
        {"exFAT", ImageKind::FuseExfat, {"derby-1.tac"}, tactic},
        {"FAT", ImageKind::FuseFat, {"derby-1.tac"}, tactic},
        {"ext4", ImageKind::Ext4, {"Derby-1.tac", "derby-1.tac"}, old},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TempDir scratch;
        const MountedImage image(c.kind, scratch.path());
        if (!image.mounted()) {
            GTEST_SKIP() << image.whyNotMounted();
        }
        WriteBytes(scratch / "m.pkm", MatchOf(BlocksInARow({BlockOf(1)})));
        WriteBytes(scratch / "mnt/derby-1.tac", old);
        ASSERT_EQ(ReadBytes(scratch / "mnt/derby-1.tac"), old);
        const ProgramResult result =
            RunPkm2tacInProcess({"-q", "-f", "-t1", "-o", "mnt/Derby-1", "m.pkm"}, scratch.path());
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(ReadBytes(scratch / "mnt/derby-1.tac"), c.listedHolds);
        // Where names ignore case the kernel keeps the old size of the spelling the save looked up
        // but did not rename over for a second (FUSE's attribute timeout): only ext4's own file
        // under it is read.
        if (c.kind == ImageKind::Ext4) {
            EXPECT_EQ(ReadBytes(scratch / "mnt/Derby-1.tac"), tactic);
        }
        EXPECT_EQ(FilesUnder(scratch.path() / "mnt"), c.files);
    }
}

// NTFS through ntfs-3g keeps Windows' read-only attribute beside a mode that allows writing: a
// file the player marked read-only on Windows is kept, with the attribute, as Windows keeps it.
TEST(Pkm2tacFileSystems, NtfsKeepsAFileWithTheReadOnlyAttribute) {
    const TempDir scratch;
    const MountedImage ntfs(ImageKind::Ntfs3g, scratch.path());
    if (!ntfs.mounted()) {
        GTEST_SKIP() << ntfs.whyNotMounted();
    }
    WriteBytes(scratch / "m.pkm", MatchOf(BlocksInARow({BlockOf(1)})));
    const std::string file = scratch / "mnt/m-1.tac";
    WriteBytes(file, kOld);
    std::array<std::uint8_t, 4> attributes{};
    ASSERT_EQ(::getxattr(file.c_str(), kNtfsAttributes, attributes.data(), attributes.size()), 4);
    attributes[3] |= 0x01;
    ASSERT_EQ(::setxattr(file.c_str(), kNtfsAttributes, attributes.data(), attributes.size(), 0),
              0);
    const ProgramResult result =
        RunPkm2tacInProcess({"-f", "-t1", "-o", "mnt/m-1", "m.pkm"}, scratch.path());
    EXPECT_EQ(result.err,
              "pkm2tac: m.pkm: mnt/m-1.tac: File access denied; the file is read-only.\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(ReadBytes(file), kOld);
    std::array<std::uint8_t, 4> after{};
    ASSERT_EQ(::getxattr(file.c_str(), kNtfsAttributes, after.data(), after.size()), 4);
    EXPECT_EQ(after, attributes);
    EXPECT_EQ(FilesUnder(scratch.path() / "mnt"), std::vector<std::string>{"m-1.tac"});
}

// sshfs numbers names, not files: the name the old file is linked aside under comes back with
// another inode number. A file is replaced all the same, named with --output or chosen by a
// collection over a file that is no tactic, keeps its mode, and leaves nothing beside it.
TEST(Pkm2tacFileSystems, SshfsReplacesFilesThoughItNumbersNames) {
    const TempDir scratch;
    const MountedImage sshfs(ImageKind::Sshfs, scratch.path());
    if (!sshfs.mounted()) {
        GTEST_SKIP() << sshfs.whyNotMounted();
    }
    WriteBytes(scratch / "m.pkm", MatchOf(BlocksInARow({BlockOf(1), BlockOf(2)})));
    for (const char* name : {"mnt/m-1.tac", "mnt/m-2.tac"}) {
        WriteBytes(scratch / name, kOld);
        ::chmod((scratch / name).c_str(), 0640);
    }
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-q", "-f", "-t1", "-o", "mnt/m-1", "m.pkm"},
          std::vector<std::string>{"-q", "-f", "-t2", "-d", "mnt", "m.pkm"}}) {
        const ProgramResult result = RunPkm2tacInProcess(args, scratch.path());
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.status, 0);
    }
    EXPECT_EQ(ReadBytes(scratch / "mnt/m-1.tac"), ImageFor("m-1", BlockOf(1)));
    EXPECT_EQ(ReadBytes(scratch / "mnt/m-2.tac"), ImageFor("m-2", BlockOf(2)));
    struct stat status {};
    ASSERT_EQ(::stat((scratch / "mnt/m-1.tac").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640U);
    EXPECT_EQ(FilesUnder(scratch.path() / "mnt"), (std::vector<std::string>{"m-1.tac", "m-2.tac"}));
}

// Without unnamed files a new file would first be a hidden file in the folder, which an
// append-only folder would never let the save rename or remove: the file is written under its
// own name instead, and nothing else is left.
TEST(Pkm2tacFileSystems, ANewFileInAnAppendOnlyFolderWithoutUnnamedFilesLeavesNothingElse) {
    const TempDir scratch;
    const MountedImage image(ImageKind::Ext4, scratch.path());
    if (!image.mounted()) {
        GTEST_SKIP() << image.whyNotMounted();
    }
    WriteBytes(scratch / "m.pkm", MatchOf(BlocksInARow({BlockOf(1)})));
    const std::string out = scratch / "mnt/out";
    fs::create_directory(out);
    ASSERT_TRUE(SetFolderFlags(out, true, false));
    ProgramResult result;
    {
        const StagedCalls staged;
        FileCalls::Calls().openUnnamed = FileCalls::PlainPosix::openUnnamed;
        result = RunPkm2tacInProcess({"-q", "-t1", "-o", "mnt/out/m-1", "m.pkm"}, scratch.path());
    }
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(FilesUnder(out), std::vector<std::string>{"m-1.tac"});
    EXPECT_EQ(ReadBytes(out + "/m-1.tac"), ImageFor("m-1", BlockOf(1)));
    SetFolderFlags(out, false, false);
}

}  // namespace

}  // namespace velloquin
