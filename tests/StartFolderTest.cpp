// Where the dialogs start on a POSIX system: in the program's folder only where the player may
// write it and it is not where installed programs live, judged as root and as a player.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "StartFolder.h"
#include "TempDir.h"
#include "Unprivileged.h"

namespace velloquin {

namespace {

std::string Home() {
    return PlayersOwnFolder();
}

TEST(StartFolder, InstalledProgramsFoldersAreTheSystemsOnly) {
    struct Case {
        const char* folder;
        bool installed;
    };
    const std::vector<Case> cases = {
        {"/usr/bin", true},      {"/usr/local/bin", true},
        {"/usr", true},          {"/opt/velloquin/bin", true},
        {"/bin", true},          {"/snap/velloquin/12/usr/bin", true},
        {"/app/bin", true},      {"/usr2/bin", false},
        {"/binaries", false},    {"/home/ana/velloquin", false},
        {"/tmp/usr/bin", false}, {"/media/ana/USB/opt", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsInstalledProgramsFolder(c.folder), c.installed) << c.folder;
    }
}

// The fault this mends: as root the save dialog started in /usr/bin, which root may write.
TEST(StartFolder, AnInstalledProgramsDialogsStartAtHomeForRootAndForAPlayer) {
    ASSERT_FALSE(Home().empty());
    EXPECT_EQ(DialogStartFolder("/usr/bin"), Home());
    EXPECT_EQ(OutputAsUnprivileged([] { return DialogStartFolder("/usr/bin"); }), Home());
    EXPECT_EQ(OutputAsUnprivileged([] { return DialogStartFolder("/opt/velloquin"); }), Home());
}

TEST(StartFolder, AnUnzippedProgramsDialogsStartBesideItWhereThePlayerMayWrite) {
    const TempDir unzipped;
    const std::string folder = unzipped.path().string();
    GiveToUnprivileged(folder);
    EXPECT_EQ(DialogStartFolder(folder), folder);
    EXPECT_EQ(OutputAsUnprivileged([&] { return DialogStartFolder(folder); }), folder);

    // A folder the player may only read (someone else's, or their own made read-only): home.
    // Root may write it.
    const TempDir othersFolder;
    const std::string others = othersFolder.path().string();
    ASSERT_EQ(chmod(others.c_str(), 0555), 0);
    if (RunningAsRoot()) {
        EXPECT_EQ(DialogStartFolder(others), others);
    }
    EXPECT_EQ(OutputAsUnprivileged([&] { return DialogStartFolder(others); }), Home());
}

TEST(StartFolder, HomeIsHomeOrElseTheAccountsHome) {
    const char* home = std::getenv("HOME");
    const std::string saved = home != nullptr ? home : "";
    ASSERT_EQ(setenv("HOME", "/srv/ana", 1), 0);
    EXPECT_EQ(PlayersOwnFolder(), "/srv/ana");
    ASSERT_EQ(unsetenv("HOME"), 0);
    const std::string account = PlayersOwnFolder();
    if (!saved.empty()) {
        setenv("HOME", saved.c_str(), 1);
    }
    EXPECT_FALSE(account.empty());
    EXPECT_EQ(account.front(), '/');
}

}  // namespace

}  // namespace velloquin
