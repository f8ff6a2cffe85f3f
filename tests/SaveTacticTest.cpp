/*
 * Exercises SaveTactic from the outside: a test passes it a block and a callable that yields the
 * chosen path or nothing, then reads the file back and compares it byte for byte with the image
 * ImageFor builds from the expected name and block. Refused saves go through SaveError, which
 * gives the failure's message as text, or an empty string when the save succeeds. Tests work in
 * temporary folders of their own and list the folder afterwards, so a stray temporary file or a
 * half-made result fails them too. The mode and symbolic link tests are built only off Windows.
 */
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <string>
#include <vector>

#include "MatchBuilder.h"
#include "SaveFixtures.h"
#include "TempDir.h"
#include "velloquin/ErrorText.h"
#include "velloquin/TacticFile.h"

namespace velloquin {

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(SaveTactic, WritesTheFileUnderTheChosenNameWithTheExtensionAdded) {
    TempDir dir;
    const auto saved = SaveTactic(BlockOf(0x11), Choose(dir / "Attack"));
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->path, dir / "Attack.tac");
    EXPECT_EQ(saved->tacticName, "Attack");
    const Bytes written = ReadBytes(dir / "Attack.tac");
    // The size depends on the name: 932 bytes plus two for each character, so the six letters of
    // "Attack" give 932 + 12 = 944.
    EXPECT_EQ(written.size(), 944U);
    EXPECT_EQ(written, ImageFor("Attack", BlockOf(0x11)));
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"Attack.tac"});
}

TEST(SaveTactic, CancellingWritesNothing) {
    TempDir dir;
    // An empty optional from the callable stands for a cancelled dialog; the save then returns an
    // empty result instead of throwing.
    EXPECT_FALSE(SaveTactic(BlockOf(0x11), [] { return std::optional<std::string>(); }));
    EXPECT_TRUE(dir.entries().empty());
}

TEST(SaveTactic, WritesTheBlockAsItWasWhenTheSaveBegan) {
    TempDir dir;
    TacticSlot(1) = BlockOf(0x22);
    // The callable changes the very slot being saved. The file must still hold 0x22, so the block
    // has to be copied before the callable runs; reading it afterwards would write 0x33.
    SaveTactic(TacticSlot(1), [&] {
        TacticSlot(1) = BlockOf(0x33);  // say, a Load finishing while the dialog is open
        return std::optional<std::string>(dir / "x.tac");
    });
    EXPECT_EQ(ReadBytes(dir / "x.tac"), ImageFor("x", BlockOf(0x22)));
}

TEST(SaveTactic, TakesNamesUpTo127CharactersAndRefusesLongerOnesBeforeWriting) {
    TempDir dir;
    const std::string name127(127, 'n');
    SaveTactic(BlockOf(1), Choose(dir / name127));
    EXPECT_EQ(ReadBytes(dir / (name127 + ".tac")).size(), 932U + 254U);

    TempDir empty;
    // One character over the limit, in a folder of its own so that the check for no entries is not
    // upset by the file saved above.
    EXPECT_EQ(SaveError(BlockOf(1), empty / std::string(128, 'n')),
              "Tactic name is longer than 127 characters");
    EXPECT_TRUE(empty.entries().empty());
}

#ifndef _WIN32
// Permission bits and symbolic links: the Windows counterparts are in SaveTacticWindowsTest.
TEST(SaveTactic, ReplacesAnExistingFileKeepingItsMode) {
    TempDir dir;
    const std::string path = dir / "Press.tac";
    // Longer than the 942 bytes of the new image, so overwriting in place without cutting off the
    // old tail would fail the comparison.
    WriteBytes(path, Bytes(5000, 0xAB));
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    SaveTactic(BlockOf(0x44), Choose(path));
    EXPECT_EQ(ReadBytes(path), ImageFor("Press", BlockOf(0x44)));
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    // The mask drops the file type bits that st_mode also carries, leaving only the permission
    // bits.
    EXPECT_EQ(status.st_mode & 07777, 0640U);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"Press.tac"});
}

TEST(SaveTactic, GivesANewFileTheModeOfAPlainCreate) {
    TempDir dir;
    // The umask belongs to the whole process, so it is fixed for the save and put back before any
    // assertion can end the test early. A plain create asks for 0666, and 0666 without 022 is
    // 0644.
    const mode_t previous = ::umask(022);
    SaveTactic(BlockOf(0x44), Choose(dir / "new"));
    ::umask(previous);
    struct stat status {};
    ASSERT_EQ(::stat((dir / "new.tac").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0644U);
}

TEST(SaveTactic, WritesThroughASymbolicLinkAndKeepsTheLink) {
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "real");
    WriteBytes(dir / "real/target.tac", Bytes(10, 0));
    // The relative target is resolved from the link's own folder, not from the current one.
    std::filesystem::create_symlink("real/target.tac", dir.path() / "link.tac");
    SaveTactic(BlockOf(0x55), Choose(dir / "link.tac"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "link.tac"));
    // The bytes land in the target, but the tactic name inside them comes from the chosen path:
    // "link", not "target".
    EXPECT_EQ(ReadBytes(dir / "real/target.tac"), ImageFor("link", BlockOf(0x55)));
}
#endif

TEST(SaveTactic, KeepModeRefusesAnExistingFileAndLeavesItAlone) {
    TempDir dir;
    const std::string path = dir / "Derby-1.tac";
    const Bytes old(700, 0x7E);
    WriteBytes(path, old);
    // Without the third argument the same call would replace the file, as the Press test shows.
    EXPECT_THROW(SaveTactic(BlockOf(1), Choose(path), ExistingFile::Keep), DestinationExistsError);
    EXPECT_EQ(ReadBytes(path), old);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"Derby-1.tac"});
}

// Tactic files are for the game on Windows: a name Windows cannot open is refused on every
// system, with the same words, before anything is written.
TEST(SaveTactic, ANameWindowsCannotOpenIsRefusedOnEverySystem) {
    const std::string device =
        "Invalid filename; Windows keeps that name for a device, with any extension; choose "
        "another";
    const std::string character = "Invalid filename; " + std::string(kWindowsNameCharactersRule);
    // An empty message marks a name that must be accepted. The device check looks at the part
    // before the first dot, ignoring case and trailing spaces: "Aux.tac.old" is refused while
    // "x.con" passes. It needs the whole word, so "COM10" and "nul-1" pass as well.
    const std::pair<const char*, std::string> cases[] = {
        {"CON", device},
        {"nul.tac", device},
        {"Aux.tac.old", device},
        {"PRN .tac", device},
        {"com1", device},
        {"LPT9.txt", device},
        {"COM\xC2\xB9.tac", device},  // COM¹
        {"conin$", device},
        {"q?", character},
        {"a<b", character},
        {"a|b", character},
        {"say \"hi\"", character},
        {"a*", character},
        {"tab\there", character},
        {"Derby:Cup", character},
        {"CONSOLE", ""},
        {"COM10", ""},
        {"nul-1", ""},
        {"x.con", ""},
    };
    for (const auto& [name, message] : cases) {
        // A fresh folder for each name keeps the count exact: one file after a success, none after
        // a refusal.
        const TempDir dir;
        EXPECT_EQ(SaveError(BlockOf(1), dir / name), message) << name;
        EXPECT_EQ(dir.entries().size(), message.empty() ? 1U : 0U) << name;
    }
}

TEST(SaveTactic, FailuresNameTheCauseAndLeaveNothingBehind) {
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "folder.tac");
    WriteBytes(dir / "file", Bytes(3, 0));
    // Windows gives one code for the first two; the POSIX save tells them apart.
    const std::pair<std::string, const char*> cases[] = {
#ifdef _WIN32
        {dir / "missing/Attack", "Invalid filename"},
        {dir / "file/Attack", "Invalid filename"},
#else
        {dir / "missing/Attack", "Invalid filename; the folder does not exist"},
        {dir / "file/Attack", "Invalid filename; part of the path is a file, not a folder"},
#endif
        {dir / "folder.tac", "File access denied"},  // the destination is a folder
#ifndef _WIN32
        // 100 characters, but 300 bytes: longer than a file name may be.
        {dir /
             [] {
                 // At 100 characters the name is within the 127 allowed for a tactic, so the
                 // refusal has to come from the file system's limit in bytes.
                 std::string name;
                 for (int i = 0; i < 100; ++i) {
                     name += "\xE6\x97\xA5";
                 }
                 return name;
             }(),
         "Invalid filename; the name is longer than the file system allows"},
        {dir / "loop/Attack", "I/O error 40; the path's links lead round in a loop"},
#endif
    };
#ifndef _WIN32
    // The link points to itself, so resolving any path through it never ends. The table above only
    // builds strings, so creating the link here is early enough.
    std::filesystem::create_directory_symlink("loop", dir.path() / "loop");
#endif
    for (const auto& [chosen, message] : cases) {
        EXPECT_EQ(SaveError(BlockOf(1), chosen), message) << chosen;
    }
#ifdef _WIN32
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"file", "folder.tac"}));
#else
    // The cases share one folder, so this single listing shows that none of them left anything
    // beside what the test set up.
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"file", "folder.tac", "loop"}));
#endif
}

}  // namespace

}  // namespace velloquin
