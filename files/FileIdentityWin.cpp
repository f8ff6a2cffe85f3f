#include <windows.h>

#include "FileIdentity.h"
#include "velloquin/WideText.h"

namespace velloquin {

std::optional<FileIdentity> IdentityOf(const std::string& path) {
    const std::optional<std::wstring> wide = WidePath(path);
    if (!wide) {
        return std::nullopt;
    }
    // No access asked for, and every kind of sharing allowed: only the file's information is
    // read, even from a file another program holds open. Folders open only with backup
    // semantics.
    const HANDLE file =
        CreateFileW(wide->c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known = GetFileInformationByHandle(file, &information) != 0;
    CloseHandle(file);
    if (!known) {
        return std::nullopt;
    }
    return FileIdentity{information.dwVolumeSerialNumber,
                        (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32U) |
                            information.nFileIndexLow};
}

// A search for the exact name returns the entry as the folder stores it.
bool FolderListsName(const Path& folder, const std::string& name) {
    const std::optional<std::wstring> path = WidePath((folder / name).string());
    const std::optional<std::wstring> wideName = WidePath(name);
    if (!path || !wideName) {
        return false;
    }
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(path->c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return false;
    }
    FindClose(search);
    return *wideName == found.cFileName;
}

}  // namespace velloquin
