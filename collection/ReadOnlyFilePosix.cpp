#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "PlainWords.h"
#include "WindowsAttributes.h"

namespace velloquin {

// No write permission for anyone, or the Windows read-only attribute where the file system
// keeps it (ntfs-3g, Samba), whose files' modes say nothing of it.
bool IsReadOnlyFile(const std::string& file) {
    struct stat status {};
    if (::lstat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return false;
    }
    if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        return true;
    }
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool readOnly = HasWindowsReadOnlyAttribute(fd);
    ::close(fd);
    return readOnly;
}

}  // namespace velloquin
