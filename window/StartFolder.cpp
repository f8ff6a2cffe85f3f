/*
 * Chooses between two folders, returning the program's even if unsuitable when the system names no
 * other.
 */
#include "StartFolder.h"

namespace velloquin {

std::string DialogStartFolder(const std::string& programFolder) {
    if (!IsInstalledProgramsFolder(programFolder) && PlayerCanWrite(programFolder)) {
        return programFolder;
    }
    std::string own = PlayersOwnFolder();
    return own.empty() ? programFolder : own;
}

}  // namespace velloquin
