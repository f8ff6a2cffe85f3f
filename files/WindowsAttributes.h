#pragma once

// The Windows attributes a Linux file system keeps for a file: NTFS through ntfs-3g (a
// dual-boot player's game folder) and Samba's share of a Linux folder for Windows clients.

namespace velloquin {

// ntfs-3g keeps a file's Windows attributes (read-only, hidden, system, archive) in this
// extended attribute, which it does not list.
inline constexpr const char* kNtfsAttributes = "system.ntfs_attrib_be";

// Whether the open file fd has the Windows read-only attribute. Windows keeps such a file from
// being replaced; so does the save, where a Linux file system keeps that attribute.
bool HasWindowsReadOnlyAttribute(int fd);

}  // namespace velloquin
