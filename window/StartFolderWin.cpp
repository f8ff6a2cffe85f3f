/*
 * Answers on Windows where installed programs live, whether the user may create files in a folder,
 * and which folder is the user's own. Paths come in as UTF-8 and are widened before any system
 * call; the user's own folder goes back as UTF-8. A folder the system does not name is skipped,
 * and a failed step in the access check counts as a refusal, so callers get a plain answer and no
 * error.
 */
#include <shlobj.h>
#include <windows.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "StartFolder.h"
#include "velloquin/WideText.h"

namespace velloquin {

namespace {

std::optional<std::wstring> KnownFolder(int csidl) {
    std::array<wchar_t, MAX_PATH> path{};
    if (SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path.data()) != S_OK) {
        return std::nullopt;
    }
    return std::wstring(path.data());
}

// The 64-bit Program Files, which a 32-bit program is told of only through the environment.
std::optional<std::wstring> NativeProgramFiles() {
    std::array<wchar_t, MAX_PATH> path{};
    const DWORD length =
        GetEnvironmentVariableW(L"ProgramW6432", path.data(), static_cast<DWORD>(path.size()));
    // Zero means unset or empty. A value that does not fit returns the size it needs, its
    // terminator included, so a length of the buffer's size or more means the buffer holds no
    // usable text.
    if (length == 0 || length >= path.size()) {
        return std::nullopt;
    }
    return std::wstring(path.data(), length);
}

// Case-blind as Windows compares names, in every language the same.
bool IsInside(const std::wstring& path, const std::wstring& folder) {
    if (folder.empty() || path.size() < folder.size()) {
        return false;
    }
    if (CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, path.c_str(),
                       static_cast<int>(folder.size()), folder.c_str(),
                       static_cast<int>(folder.size())) != CSTR_EQUAL) {
        return false;
    }
    // The match must end at a whole name: "C:\Program Files (x86)" begins with "C:\Program Files",
    // but a space follows, so it is not inside. A folder that itself ends in a backslash, such as
    // "D:\", has already passed that boundary.
    return path.size() == folder.size() || path[folder.size()] == L'\\' || folder.back() == L'\\';
}

// The access check Windows makes when a file is created in folder, for this process's token.
// A folder without a security descriptor (FAT, exFAT) lets everyone write.
bool TokenMayAddFile(const std::wstring& folder) {
    // AccessCheck rejects a descriptor that lacks its owner or group, so both are read along with
    // the access list.
    const SECURITY_INFORMATION parts =
        OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    DWORD needed = 0;
    // Called without a buffer only to learn the descriptor's size; needed stays 0 when it cannot
    // be read at all.
    GetFileSecurityW(folder.c_str(), parts, nullptr, 0, &needed);
    if (needed == 0) {
        return GetLastError() == ERROR_NOT_SUPPORTED;
    }
    std::vector<BYTE> descriptor(needed);
    if (!GetFileSecurityW(folder.c_str(), parts, descriptor.data(), needed, &needed)) {
        return false;
    }
    HANDLE process = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE, &process)) {
        return false;
    }
    HANDLE token = nullptr;
    // AccessCheck takes only an impersonation token, and a process has a primary one, hence the
    // duplicate and the TOKEN_DUPLICATE right asked for above.
    const BOOL duplicated = DuplicateToken(process, SecurityImpersonation, &token);
    CloseHandle(process);
    if (!duplicated) {
        return false;
    }
    GENERIC_MAPPING mapping{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE,
                            FILE_ALL_ACCESS};
    DWORD wanted = FILE_ADD_FILE;
    MapGenericMask(&wanted, &mapping);
    PRIVILEGE_SET privileges{};
    DWORD privilegesSize = sizeof privileges;
    DWORD granted = 0;
    BOOL allowed = FALSE;
    const BOOL checked = AccessCheck(descriptor.data(), token, wanted, &mapping, &privileges,
                                     &privilegesSize, &granted, &allowed);
    CloseHandle(token);
    // The first value says that the check itself worked, the second what it decided; permission
    // needs both.
    return checked && allowed;
}

}  // namespace

bool IsInstalledProgramsFolder(const std::string& folder) {
    const std::optional<std::wstring> path = WidePath(folder);
    // A path that cannot be widened counts as not installed here, but PlayerCanWrite refuses it
    // too, so DialogStartFolder still turns to the user's own folder.
    if (!path) {
        return false;
    }
    std::vector<std::optional<std::wstring>> installed = {KnownFolder(CSIDL_PROGRAM_FILES),
                                                          KnownFolder(CSIDL_PROGRAM_FILESX86),
                                                          NativeProgramFiles(),
                                                          KnownFolder(CSIDL_LOCAL_APPDATA),
                                                          KnownFolder(CSIDL_APPDATA),
                                                          KnownFolder(CSIDL_WINDOWS)};
    for (const std::optional<std::wstring>& known : installed) {
        if (known && IsInside(*path, *known)) {
            return true;
        }
    }
    return false;
}

bool PlayerCanWrite(const std::string& folder) {
    const std::optional<std::wstring> path = WidePath(folder);
    return path && TokenMayAddFile(*path);
}

std::string PlayersOwnFolder() {
    const std::optional<std::wstring> documents = KnownFolder(CSIDL_PERSONAL);
    return documents ? Utf8FromWide(*documents) : std::string();
}

}  // namespace velloquin
