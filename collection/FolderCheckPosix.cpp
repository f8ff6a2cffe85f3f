#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "FolderCheck.h"
#include "FolderRead.h"
#include "velloquin/ErrorText.h"
#include "velloquin/Path.h"

namespace velloquin {

namespace {

// A name no other program uses: it begins as the save's temporary files do, so that a tool
// that passes those by passes this one by too, and holds this process's number and a count.
std::string probeName(int attempt) {
    return ".velloquin-probe-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
}

}  // namespace

// The file is created through the opened folder (O_PATH needs no right to list it, as in a
// drop box), so a folder whose files' paths pass PATH_MAX is judged as the save will meet it.
std::optional<std::string> WhyFolderCannotTakeFiles(const std::string& folder) {
    if (std::optional<std::string> why = WhyNotAFolder(folder)) {
        return why;
    }
    const int folderFd = ::open(OpenablePath(folder).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) {
        return kNoFileCanBeCreated + SystemErrorCause(errno);
    }
    int error = EEXIST;
    for (int attempt = 0; error == EEXIST && attempt < 100; ++attempt) {
        const std::string name = probeName(attempt);
        const int fd =
            ::openat(folderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        error = fd < 0 ? errno : 0;
        if (fd >= 0) {
            ::unlinkat(folderFd, name.c_str(), 0);
            ::close(fd);
        }
    }
    ::close(folderFd);
    if (error != 0) {
        return kNoFileCanBeCreated + SystemErrorCause(error);
    }
    return std::nullopt;
}

}  // namespace velloquin
