#pragma once

// Where the open and save dialogs and a collection's folder chooser start the first time in a
// run; after that each starts where its own last answer was.
//
// A player who unzipped the download keeps matches and tactics beside the program, so its
// folder is theirs, and the dialogs start there. An installed program's folder is nobody's
// folder for files: a player cannot write /usr/bin or Program Files, and root or an elevated
// administrator, who can, would litter it (a tactic saved there is lost among the programs). So
// a folder counts as the player's only where it is not where installed programs live and the
// player may write it; otherwise the dialogs start in the player's own folder: the home folder
// on POSIX systems, Documents on Windows.
//
// Each system answers the two questions in its own file (StartFolderPosix.cpp,
// StartFolderWin.cpp). Folders are the core's paths (bytes on POSIX, UTF-8 with backslashes on
// Windows).

#include <string>

namespace velloquin {

// programFolder: the running program's folder, its links resolved.
std::string DialogStartFolder(const std::string& programFolder);

// Whether folder is, or is inside, a folder the system keeps installed programs in: /usr, /opt,
// /bin, /sbin and those of Snap and Flatpak packages; Program Files, the per-user programs under
// Local AppData (where the installer puts the program), AppData and the Windows folder.
bool IsInstalledProgramsFolder(const std::string& folder);

// Whether the running user may create files in folder, as the system judges it for them.
bool PlayerCanWrite(const std::string& folder);

// The player's home folder (POSIX) or Documents (Windows); empty when the system names none.
std::string PlayersOwnFolder();

}  // namespace velloquin
