#include <gtest/gtest.h>

#include <string>

#include "velloquin/Path.h"

namespace velloquin {

namespace {

// One path as each system reads it. On Windows the folder part ends at a backslash or a drive
// colon, and a forward slash becomes a backslash when the path is made; on POSIX only the
// forward slash separates, and a backslash or a colon is part of a name.
struct PathCase {
    const char* made;
    const char* posixFolder;
    const char* posixFileName;
    const char* windowsPath;
    const char* windowsFolder;
    const char* windowsFileName;
};

#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

TEST(Path, SplitsIntoFolderAndFileNameAtTheSystemsSeparators) {
    const PathCase cases[] = {
        {"Derby.pkm", "", "Derby.pkm", "Derby.pkm", "", "Derby.pkm"},
        {"saves/Derby.pkm", "saves/", "Derby.pkm", R"(saves\Derby.pkm)", R"(saves\)", "Derby.pkm"},
        {"/saves/2005/Derby.pkm", "/saves/2005/", "Derby.pkm", R"(\saves\2005\Derby.pkm)",
         R"(\saves\2005\)", "Derby.pkm"},
        {R"(C:\saves\Derby.pkm)", "", R"(C:\saves\Derby.pkm)", R"(C:\saves\Derby.pkm)",
         R"(C:\saves\)", "Derby.pkm"},
        // A drive colon ends the folder part: D's current folder.
        {"D:Derby.pkm", "", "D:Derby.pkm", "D:Derby.pkm", "D:", "Derby.pkm"},
        {R"(\\server\share\Derby.pkm)", "", R"(\\server\share\Derby.pkm)",
         R"(\\server\share\Derby.pkm)", R"(\\server\share\)", "Derby.pkm"},
        // Both kinds of slash in one path: one separator each on Windows.
        {R"(C:\saves/Derby.pkm)", "C:\\saves/", "Derby.pkm", R"(C:\saves\Derby.pkm)",
         R"(C:\saves\)", "Derby.pkm"},
        // A path ending in a separator names a folder: its file name is empty.
        {"tactics/", "tactics/", "", R"(tactics\)", R"(tactics\)", ""},
        {"D:", "", "D:", "D:", "D:", ""},
        {"", "", "", "", "", ""},
        // Bytes that are not UTF-8 are part of a POSIX name as they are.
        {"bad\xFF/x.pkm", "bad\xFF/", "x.pkm", "bad\xFF\\x.pkm", "bad\xFF\\", "x.pkm"},
    };
    for (const auto& c : cases) {
        const Path path(c.made);
        EXPECT_EQ(path.string(), kWindows ? c.windowsPath : c.made) << "made from " << c.made;
        EXPECT_EQ(path.folder().string(), kWindows ? c.windowsFolder : c.posixFolder)
            << "made from " << c.made;
        EXPECT_EQ(path.fileName(), kWindows ? c.windowsFileName : c.posixFileName)
            << "made from " << c.made;
    }
}

TEST(Path, StemDropsTheLastExtensionOfTheFileNameOnly) {
    const std::pair<const char*, const char*> cases[] = {
        {"saves/Derby.pkm", "Derby"},
        {"Derby.old.pkm", "Derby.old"},
        {"Derby", "Derby"},
        {"saves.2005/Derby", "Derby"},  // a folder's dot is no extension
        {".pkm", ".pkm"},               // a hidden file's name, not an extension
        {"saves/.hidden.pkm", ".hidden"},
        {"Derby.", "Derby"},
        {"tactics/", ""},
    };
    for (const auto& [made, stem] : cases) {
        EXPECT_EQ(Path(made).stem(), stem) << "made from " << made;
    }
}

TEST(Path, JoinsANameToAFolderWithOneSeparator) {
    struct JoinCase {
        const char* folder;
        const char* posixJoined;
        const char* windowsJoined;
    };
    const JoinCase cases[] = {
        {"", "x.tac", "x.tac"},  // the current folder
        {"tactics", "tactics/x.tac", R"(tactics\x.tac)"},
        {"tactics/", "tactics/x.tac", R"(tactics\x.tac)"},
        {"/", "/x.tac", R"(\x.tac)"},
        {R"(C:\tactics)", R"(C:\tactics/x.tac)", R"(C:\tactics\x.tac)"},
        {"D:", "D:/x.tac", "D:x.tac"},  // D's current folder, not its root
        {"a/b", "a/b/x.tac", R"(a\b\x.tac)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ((Path(c.folder) / "x.tac").string(), kWindows ? c.windowsJoined : c.posixJoined)
            << "folder " << c.folder;
    }
}

// The name rule takes a chosen name as it is, without making a Path of it: there a forward
// slash on Windows is part of the name.
TEST(FileNameStart, FindsTheLastComponentOfANameAsItIs) {
    struct StartCase {
        const char* path;
        std::size_t posixStart;
        std::size_t windowsStart;
    };
    const StartCase cases[] = {
        {"Attack", 0, 0},          // no folder
        {"/t/Attack", 3, 0},       // the slash separates on POSIX only
        {R"(C:\t\Attack)", 0, 5},  // the backslash and the colon on Windows only
        {R"(C:\t/Attack)", 5, 3},  // a slash left in the name: part of it on Windows
        {"D:Attack", 0, 2},        // a drive colon
        {"t/", 2, 0},              // a folder: its last component is empty
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileNameStart(c.path), kWindows ? c.windowsStart : c.posixStart)
            << "path " << c.path;
    }
}

}  // namespace

}  // namespace velloquin
