// Preloaded into the desktop program by signal-test.sh: the first fsync of a regular file
// creates the file named by VELLOQUIN_SLOW_FSYNC_MARKER, so the test knows a save is under way,
// then takes two seconds, long enough for the test to send a signal in the middle of it.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace {

std::atomic<bool> slowedOnce{false};

void slowDownFirstFileSync(int fd) {
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || slowedOnce.exchange(true)) {
        return;
    }
    if (const char* marker = std::getenv("VELLOQUIN_SLOW_FSYNC_MARKER")) {
        const int created = open(marker, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (created >= 0) {
            close(created);
        }
    }
    sleep(2);
}

template <typename Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int fsync(int fd) {
    slowDownFirstFileSync(fd);
    static const auto real = next<int (*)(int)>("fsync");
    return real(fd);
}

extern "C" int fdatasync(int fildes) {
    slowDownFirstFileSync(fildes);
    static const auto real = next<int (*)(int)>("fdatasync");
    return real(fildes);
}
