/*
 * Asks the system which file a path leads to, as its device and inode numbers, and whether a
 * folder's listing holds a name byte for byte.
 */
#include <dirent.h>
#include <sys/stat.h>

#include "FileIdentity.h"

namespace velloquin {

std::optional<FileIdentity> IdentityOf(const std::string& path) {
    struct stat status {};
    // stat follows symbolic links, so a link and its target get one identity.
    if (::stat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                        static_cast<std::uint64_t>(status.st_ino)};
}

bool FolderListsName(const Path& folder, const std::string& name) {
    DIR* listing = ::opendir(folder.string().empty() ? "." : folder.string().c_str());
    if (listing == nullptr) {
        return false;
    }
    bool listed = false;
    while (const dirent* entry = ::readdir(listing)) {
        if (name == entry->d_name) {
            listed = true;
            break;
        }
    }
    ::closedir(listing);
    return listed;
}

}  // namespace velloquin
