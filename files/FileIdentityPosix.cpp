/*
 * Tells files apart by device and inode number, and finds an entry's exact spelling by reading
 * through its folder's listing.
 */
#include <dirent.h>
#include <sys/stat.h>

#include "FileCalls.h"
#include "FileIdentity.h"

namespace velloquin {

using FileCalls::Calls;

std::optional<FileIdentity> IdentityOf(const std::string& path) {
    struct stat status {};
    if (Calls().stat(path.c_str(), &status) != 0) {
        // A dangling link fails here too, since stat follows links.
        return std::nullopt;
    }
    return FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                        static_cast<std::uint64_t>(status.st_ino)};
}

bool FolderListsName(const Path& folder, const std::string& name) {
    DIR* listing = Calls().opendir(OpenablePath(folder.string()).c_str());
    if (listing == nullptr) {
        return false;
    }
    bool listed = false;
    while (const dirent* entry = Calls().readdir(listing)) {
        if (name == entry->d_name) {
            listed = true;
            break;
        }
    }
    // The loop breaks instead of returning so that a match also closes the listing.
    Calls().closedir(listing);
    return listed;
}

}  // namespace velloquin
