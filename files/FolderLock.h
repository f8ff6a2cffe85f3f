#pragma once

// One writing collection per folder at a time. pkm2tac and the desktop program's collection hold
// the lock of the folder they write into for as long as they write, so that two of them never
// judge the same files at once (docs/reliability.md, "Two programs writing into one folder").
// The lock is advisory: a program that does not ask for it is not kept out, which the save's own
// checks are for. It goes with its holder, also when the process ends without a word (a crash,
// SIGKILL, the task manager).
//
// POSIX systems: flock on the folder, opened for reading. Windows: a named mutex for the
// folder's identity (its volume and file number), which an ended process abandons.

#include <cstdint>
#include <functional>
#include <string>

namespace velloquin {

class FolderLock {
public:
    FolderLock() = default;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock();

    // Takes the lock of folder (an empty path: the current folder) unless another run holds it;
    // false when one does. A folder that cannot be locked (one the caller may not read, a file
    // system without locks) counts as taken, without a lock: nothing can be waited for there.
    bool tryLock(const std::string& folder);

private:
    std::intptr_t m_handle = -1;
};

// Takes folder's lock, waiting while another run holds it: onWaiting is called once, when the
// wait begins, and keepWaiting before each further try (a few times a second); when keepWaiting
// says no, returns false without the lock.
bool LockFolder(FolderLock& lock, const std::string& folder, const std::function<void()>& onWaiting,
                const std::function<bool()>& keepWaiting);

}  // namespace velloquin
