// Where the dialogs start on Windows: in the program's folder only where the player may create
// files in it and it is not where installed programs live (Program Files, the per-user programs
// under Local AppData that the installer writes to); Documents otherwise.

#include <aclapi.h>
#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include <array>
#include <string>

#include "StartFolder.h"
#include "TempDir.h"
#include "velloquin/WideText.h"

namespace velloquin {

namespace {

std::string KnownFolder(int csidl) {
    std::array<wchar_t, MAX_PATH> path{};
    EXPECT_EQ(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path.data()), S_OK);
    return Utf8FromWide(path.data());
}

std::string Upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

TEST(StartFolderWindows, AnInstalledProgramsDialogsStartInDocuments) {
    const std::string documents = KnownFolder(CSIDL_PERSONAL);
    ASSERT_FALSE(documents.empty());
    EXPECT_EQ(PlayersOwnFolder(), documents);
    for (const std::string& installed :
         {KnownFolder(CSIDL_PROGRAM_FILES) + "\\Velloquin\\",
          Upper(KnownFolder(CSIDL_PROGRAM_FILES)) + "\\VELLOQUIN",
          KnownFolder(CSIDL_LOCAL_APPDATA) + "\\Programs\\Velloquin\\",
          KnownFolder(CSIDL_WINDOWS)}) {
        EXPECT_TRUE(IsInstalledProgramsFolder(installed)) << installed;
        EXPECT_EQ(DialogStartFolder(installed), documents) << installed;
    }
    // A folder whose name only begins like Program Files' is nobody's install.
    EXPECT_FALSE(
        IsInstalledProgramsFolder(KnownFolder(CSIDL_PROGRAM_FILES) + " (games)\\Velloquin"));
}

TEST(StartFolderWindows, AnUnzippedProgramsDialogsStartBesideIt) {
    const TempDir unzipped;
    const std::string folder = Utf8FromPath(unzipped.path()) + "\\";
    EXPECT_TRUE(PlayerCanWrite(folder));
    EXPECT_EQ(DialogStartFolder(folder), folder);
}

// Whether the folder's access list is the one the test set: one entry, without FILE_ADD_FILE.
bool KeepsTheAccessListSet(const std::wstring& folder) {
    PACL list = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &list, nullptr, &descriptor) != ERROR_SUCCESS) {
        return false;
    }
    void* entry = nullptr;
    const bool kept = list != nullptr && list->AceCount == 1 && GetAce(list, 0, &entry) &&
                      (static_cast<ACCESS_ALLOWED_ACE*>(entry)->Mask & FILE_ADD_FILE) == 0;
    LocalFree(descriptor);
    return kept;
}

// A folder whose access list lets everyone read but nobody create files: a share the player may
// only read, say.
TEST(StartFolderWindows, AFolderThePlayerMayNotWriteIsNotTheirs) {
    const TempDir readOnly;
    const std::wstring folder = readOnly.path().wstring();
    std::array<BYTE, SECURITY_MAX_SID_SIZE> everyone{};
    DWORD everyoneSize = everyone.size();
    ASSERT_TRUE(CreateWellKnownSid(WinWorldSid, nullptr, everyone.data(), &everyoneSize));
    EXPLICIT_ACCESSW readAccess{};
    readAccess.grfAccessPermissions = FILE_GENERIC_READ | FILE_GENERIC_EXECUTE | DELETE | WRITE_DAC;
    readAccess.grfAccessMode = SET_ACCESS;
    readAccess.grfInheritance = NO_INHERITANCE;
    readAccess.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    readAccess.Trustee.ptstrName = reinterpret_cast<LPWSTR>(everyone.data());
    PACL list = nullptr;
    ASSERT_EQ(SetEntriesInAclW(1, &readAccess, nullptr, &list), ERROR_SUCCESS);
    const DWORD set =
        SetNamedSecurityInfoW(const_cast<wchar_t*>(folder.c_str()), SE_FILE_OBJECT,
                              DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, list, nullptr);
    LocalFree(list);
    ASSERT_EQ(set, ERROR_SUCCESS);
    if (!KeepsTheAccessListSet(folder)) {
        // Wine keeps a set list in extended attributes and makes one from the file's mode bits
        // where the file system has none; Windows keeps it on NTFS, as AccessCheck then reads.
        GTEST_SKIP() << "this file system keeps no access list (Wine without extended attributes)";
    }
    const std::string path = Utf8FromWide(folder);
    EXPECT_FALSE(PlayerCanWrite(path));
    EXPECT_EQ(DialogStartFolder(path), PlayersOwnFolder());
}

}  // namespace

}  // namespace velloquin
