/*
 * Waits for a folder's lock by repeating tryLock, which itself never waits.
 */
#include "FolderLock.h"

#include <chrono>
#include <thread>

namespace velloquin {

bool LockFolder(FolderLock& lock, const std::string& folder, const std::function<void()>& onWaiting,
                const std::function<bool()>& keepWaiting) {
    if (lock.tryLock(folder)) {
        return true;
    }
    onWaiting();
    while (keepWaiting()) {
        // A stop asked for during this pause still allows one more try.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (lock.tryLock(folder)) {
            return true;
        }
    }
    return false;
}

}  // namespace velloquin
