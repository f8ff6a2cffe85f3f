#include "Unprivileged.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace velloquin {

bool RunningAsRoot() {
    return ::geteuid() == 0;
}

uid_t UnprivilegedUid() {
    return RunningAsRoot() ? kThrowawayId : ::geteuid();
}

gid_t UnprivilegedGid() {
    return RunningAsRoot() ? kThrowawayId : ::getegid();
}

int AsUnprivilegedUser(const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (RunningAsRoot() && (::setgroups(0, nullptr) != 0 ||
                                ::setresgid(kThrowawayId, kThrowawayId, kThrowawayId) != 0 ||
                                ::setresuid(kThrowawayId, kThrowawayId, kThrowawayId) != 0)) {
            std::_Exit(126);
        }
        std::_Exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::vector<std::string> UnprivilegedLauncher() {
    if (!RunningAsRoot()) {
        return {};
    }
    const std::string id = std::to_string(kThrowawayId);
    return {"setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups", "--"};
}

void GiveToUnprivileged(const std::string& path) {
    if (RunningAsRoot()) {
        (void)::lchown(path.c_str(), kThrowawayId, kThrowawayId);
    }
}

}  // namespace velloquin
