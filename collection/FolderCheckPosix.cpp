#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "FolderCheck.h"
#include "FolderRead.h"
#include "velloquin/ErrorText.h"
#include "velloquin/Path.h"

namespace velloquin {

std::optional<std::string> WhyFolderCannotTakeFiles(const std::string& folder) {
    if (std::optional<std::string> why = WhyNotAFolder(folder)) {
        return why;
    }
    // The name begins as the save's temporary files do, so that a tool that passes those by
    // passes this one by too; mkstemp creates it exclusively and readable by its owner alone.
    const std::string pattern = OpenablePath((Path(folder) / ".velloquin-XXXXXX").string());
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        return kNoFileCanBeCreated + SystemErrorCause(errno);
    }
    unlink(name.data());
    close(fd);
    return std::nullopt;
}

}  // namespace velloquin
