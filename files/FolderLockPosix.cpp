/*
 * Holds a folder's lock as an flock on a descriptor kept open in m_handle until the destructor
 * closes it.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "FileCalls.h"
#include "FolderLock.h"
#include "velloquin/Path.h"

namespace velloquin {

using FileCalls::Calls;

FolderLock::~FolderLock() {
    // Closing the folder's descriptor releases its lock.
    if (m_handle >= 0) {
        Calls().close(static_cast<int>(m_handle));
    }
}

bool FolderLock::tryLock(const std::string& folder) {
    const int fd =
        Calls().open(OpenablePath(folder).c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return true;
    }
    if (Calls().flock(fd, LOCK_EX | LOCK_NB) == 0) {
        m_handle = fd;
        return true;
    }
    // Saved before close can change errno; any error but EWOULDBLOCK returns true with m_handle
    // left as it was.
    const bool heldByAnother = errno == EWOULDBLOCK;
    Calls().close(fd);
    return !heldByAnother;
}

}  // namespace velloquin
