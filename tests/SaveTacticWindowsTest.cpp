// The tactic file writer on Windows: drive letters and folders as a Windows user types them,
// the system's error codes in the messages, read-only files, other programs' handles and the
// MAX_PATH limit.
//
// scripts/run-windows-tests tells the tests what they may touch beyond their scratch folders:
// VELLOQUIN_SCRATCH_DRIVES lists drives at whose root they may create and remove folders,
// VELLOQUIN_SMALL_DRIVE names a drive of a few KiB they may fill.

#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which they need.
#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "MatchBuilder.h"
#include "OtherOpener.h"
#include "SaveFixtures.h"
#include "TempDir.h"
#include "velloquin/ErrorText.h"
#include "velloquin/TacticFile.h"

namespace velloquin {

namespace {

using Bytes = std::vector<std::uint8_t>;

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

std::vector<std::string> EntriesOf(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(PathFromUtf8(folder))) {
        names.push_back(Utf8FromPath(entry.path().filename()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Makes folder the current one for the lifetime of the object.
class CurrentFolder {
public:
    explicit CurrentFolder(const std::string& folder)
        : m_previous(std::filesystem::current_path()) {
        std::filesystem::current_path(PathFromUtf8(folder));
    }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;
    ~CurrentFolder() { std::filesystem::current_path(m_previous); }

private:
    std::filesystem::path m_previous;
};

// Removes the given files and folders when the test ends, however it ends.
class RemovedAtEnd {
public:
    explicit RemovedAtEnd(std::vector<std::string> paths) : m_paths(std::move(paths)) {}
    RemovedAtEnd(const RemovedAtEnd&) = delete;
    RemovedAtEnd& operator=(const RemovedAtEnd&) = delete;
    ~RemovedAtEnd() {
        for (const std::string& path : m_paths) {
            std::error_code ignored;
            std::filesystem::remove_all(PathFromUtf8(path), ignored);
        }
    }

private:
    std::vector<std::string> m_paths;
};

struct ExampleCase {
    const char* chosen;
    const char* written;
    const char* tacticName;
    std::size_t size;
};

TEST(SaveTactic, WritesToDrivesAndFoldersAsTheSaveDialogNamesThem) {
    const std::string drives = Environment("VELLOQUIN_SCRATCH_DRIVES");
    if (drives.find("C:") == std::string::npos || drives.find("D:") == std::string::npos) {
        GTEST_SKIP() << "C: and D: are not scratch drives here (VELLOQUIN_SCRATCH_DRIVES)";
    }
    const RemovedAtEnd cleanup({R"(C:\Tactics)", R"(D:\my.tactics)", R"(D:\x.tac)",
                                R"(D:\Press.TAC)", R"(D:\a.txt.tac)", R"(D:\a.tac.old)",
                                R"(D:\Attack.tac)"});
    for (const char* folder : {R"(C:\Tactics)", R"(D:\my.tactics)", R"(D:\x.tac)"}) {
        std::filesystem::create_directories(folder);
    }
    const CurrentFolder inD(R"(D:\)");  // where the names without a folder go
    const ExampleCase cases[] = {
        {R"(C:\Tactics\Attack)", R"(C:\Tactics\Attack.tac)", "Attack", 944},
        {"Press.TAC", "Press.TAC", "Press", 942},
        {"a.txt", "a.txt.tac", "a.txt", 942},
        {R"(D:\my.tactics\x)", R"(D:\my.tactics\x)", "x", 934},
        {"a.tac.old", "a.tac.old", "a.tac", 942},
        {R"(D:\x.tac\abcd)", R"(D:\x.tac\abcd)", "", 932},
        {"D:Attack", "D:Attack.tac", "Attack", 944},  // the current folder of D:
    };
    std::uint8_t fill = 0x10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        const TacticBlock block = BlockOf(fill++);
        const auto saved = SaveTactic(block, Choose(c.chosen));
        ASSERT_TRUE(saved.has_value());
        EXPECT_EQ(saved->path, c.written);
        EXPECT_EQ(saved->tacticName, c.tacticName);
        const Bytes written = ReadBytes(c.written);
        EXPECT_EQ(written.size(), c.size);
        EXPECT_EQ(written, ImageFor(c.tacticName, block));
    }
    // Each file where it belongs, and nothing else left behind.
    EXPECT_EQ(EntriesOf(R"(C:\Tactics)"), std::vector<std::string>{"Attack.tac"});
    EXPECT_EQ(EntriesOf(R"(D:\)"), (std::vector<std::string>{"Attack.tac", "Press.TAC", "a.tac.old",
                                                             "a.txt.tac", "my.tactics", "x.tac"}));
    EXPECT_EQ(EntriesOf(R"(D:\my.tactics)"), std::vector<std::string>{"x"});
    EXPECT_EQ(EntriesOf(R"(D:\x.tac)"), std::vector<std::string>{"abcd"});
}

TEST(SaveTactic, NamesTheFileInUtf16AndTheTacticInTheCodePage) {
    TempDir dir;
    const auto saved = SaveTactic(BlockOf(1), Choose(dir / "Ataqu\xC3\xA9 \xE6\x97\xA5"));
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"Ataqu\xC3\xA9 \xE6\x97\xA5.tac"});
    const Bytes written = ReadBytes(saved->path);
    EXPECT_EQ(written, ImageFor("Ataqu\xC3\xA9 \xE6\x97\xA5", BlockOf(1)));
    if (GetACP() == 1252) {
        EXPECT_EQ(written.at(14 + 2 * 5), 0xE9);  // é
        EXPECT_EQ(written.at(14 + 2 * 7), '?');   // 日
    }
}

TEST(SaveTactic, RefusesAPathThatIsNotUtf8) {
    TempDir dir;
    EXPECT_EQ(SaveError(BlockOf(1), Utf8FromPath(dir.path()) + "\\Ataqu\xE9"), "Invalid filename");
    EXPECT_TRUE(dir.entries().empty());
}

TEST(SaveTactic, RefusesAReadOnlyFileAndLeavesItAlone) {
    TempDir dir;
    const std::string path = dir / "Press.tac";
    const Bytes old(700, 0x7E);
    WriteBytes(path, old);
    ASSERT_TRUE(SetFileAttributesW(PathFromUtf8(path).c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(SaveError(BlockOf(1), path), "File access denied");
    EXPECT_EQ(ReadBytes(path), old);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"Press.tac"});
    SetFileAttributesW(PathFromUtf8(path).c_str(), FILE_ATTRIBUTE_NORMAL);
}

// The access control list of a file, as text; whether it is protected from inheritance.
std::pair<std::wstring, bool> AccessControlOf(const std::string& path) {
    PACL acl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(PathFromUtf8(path).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, &acl, nullptr, &descriptor) != ERROR_SUCCESS) {
        return {L"(none)", false};
    }
    LPWSTR text = nullptr;
    ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1,
                                                         DACL_SECURITY_INFORMATION, &text, nullptr);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(descriptor, &control, &revision);
    std::pair<std::wstring, bool> result{text == nullptr ? L"" : text,
                                         (control & SE_DACL_PROTECTED) != 0};
    LocalFree(text);
    LocalFree(descriptor);
    return result;
}

// A replaced file's promise on Windows: the new file takes over what the user set on the old one,
// its attributes and access control list. (Its creation time is carried over too, which Wine
// cannot show: it keeps no creation time that can be set.)
TEST(SaveTactic, ReplacingKeepsTheOldFilesAttributesAndLeavesNothingElse) {
    TempDir dir;
    const std::string path = dir / "Press.tac";
    WriteBytes(path, Bytes(700, 0x7E));
    const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE;
    ASSERT_TRUE(SetFileAttributesW(PathFromUtf8(path).c_str(), kept));
    // Everyone may do everything, users read again, nothing inherited from the folder.
    PSECURITY_DESCRIPTOR restricted = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
        L"D:P(A;;FA;;;WD)(A;;FR;;;BU)", SDDL_REVISION_1, &restricted, nullptr));
    ASSERT_TRUE(
        SetFileSecurityW(PathFromUtf8(path).c_str(), DACL_SECURITY_INFORMATION, restricted));
    LocalFree(restricted);
    const auto oldAccessControl = AccessControlOf(path);
    WriteBytes(dir / "fresh", Bytes(1, 0));
    ASSERT_NE(oldAccessControl, AccessControlOf(dir / "fresh"));  // what a new file would get
    std::filesystem::remove(PathFromUtf8(dir / "fresh"));

    EXPECT_EQ(SaveError(BlockOf(1), path), "");
    EXPECT_EQ(ReadBytes(path), ImageFor("Press", BlockOf(1)));
    EXPECT_EQ(GetFileAttributesW(PathFromUtf8(path).c_str()) & kept, kept);
    EXPECT_EQ(AccessControlOf(path), oldAccessControl);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"Press.tac"});
}

TEST(SaveTactic, LeavesAFileAnotherProgramHoldsWithoutSharingAsItWas) {
    TempDir dir;
    const std::string path = dir / "Press.tac";
    const Bytes old(700, 0x7E);
    WriteBytes(path, old);
    std::string error;
    {
        const OtherOpener other(path, GENERIC_READ, 0);
        ASSERT_TRUE(other.isOpen());
        error = SaveError(BlockOf(1), path);
    }
    // The code depends on the system: a sharing violation (32) or denied access (5, Wine).
    EXPECT_TRUE(error == "I/O error 32; another program has the file open" ||
                error == "File access denied")
        << error;
    EXPECT_EQ(ReadBytes(path), old);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"Press.tac"});
}

// Writes to path until the drive is full; the Windows code of the last failed write.
DWORD FillUp(const std::string& path) {
    HANDLE file = CreateFileW(PathFromUtf8(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return GetLastError();
    }
    const std::vector<char> chunk(4096, 'f');
    DWORD error = ERROR_SUCCESS;
    for (int i = 0; i < 4096 && error == ERROR_SUCCESS; ++i) {
        DWORD written = 0;
        if (!WriteFile(file, chunk.data(), static_cast<DWORD>(chunk.size()), &written, nullptr)) {
            error = GetLastError();
        }
    }
    CloseHandle(file);
    return error;
}

TEST(SaveTactic, AFullDiskShowsTheSystemsCodeAndKeepsTheOldFile) {
    const std::string drive = Environment("VELLOQUIN_SMALL_DRIVE");
    if (drive.empty()) {
        GTEST_SKIP() << "no small drive to fill (VELLOQUIN_SMALL_DRIVE)";
    }
    const std::string path = drive + R"(\Press.tac)";
    const std::string filler = drive + R"(\filler)";
    const RemovedAtEnd cleanup({path, filler});
    const Bytes old(100, 0x7E);
    WriteBytes(path, old);
    ASSERT_EQ(FillUp(filler), static_cast<DWORD>(ERROR_DISK_FULL));
    EXPECT_EQ(SaveError(BlockOf(1), path), "Disk full");
    EXPECT_EQ(ReadBytes(path), old);
    EXPECT_EQ(EntriesOf(drive + "\\"), (std::vector<std::string>{"Press.tac", "filler"}));
}

TEST(SaveTactic, TakesPathsOfUpTo259CharactersAndRefusesLongerOnes) {
    const std::string kPathTooLong =
        "Invalid filename; the path is longer than the 259 characters the game can open";
    TempDir dir;
    // A folder whose path leaves room for "\ab.tac" and no more.
    const std::string root = Utf8FromPath(dir.path());
    const std::string folder = root + "\\" + std::string(259 - root.size() - 8, 'f');
    std::filesystem::create_directory(PathFromUtf8(folder));
    ASSERT_EQ((folder + R"(\ab.tac)").size(), 259U);

    // Its temporary file's path is longer than 259 characters: that has to work too.
    EXPECT_EQ(SaveError(BlockOf(1), folder + R"(\ab)"), "");
    EXPECT_EQ(SaveError(BlockOf(1), folder + R"(\abc)"), kPathTooLong);
    {
        // The limit holds for the path made absolute, as the system sees it.
        const CurrentFolder inFolder(folder);
        EXPECT_EQ(SaveError(BlockOf(1), "abc"), kPathTooLong);
    }
    EXPECT_EQ(EntriesOf(folder), std::vector<std::string>{"ab.tac"});
}

}  // namespace

}  // namespace velloquin
