/*
 * Runs test code or programs without root's rights. AsUnprivilegedUser forks, drops the rights and
 * turns the child's end into one number; AsUnprivilegedWriting adds a pipe, and
 * OutputAsUnprivileged returns text through it. For separate programs there are launcher words and
 * copies in a shared folder. When not root, nothing is dropped or copied.
 */
#include "Unprivileged.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "TempDir.h"

namespace velloquin {

namespace {

namespace fs = std::filesystem;

// Where the copies for the unprivileged caller live until the test program ends: under the
// system temp folder, and open to everyone whatever the umask.
const fs::path& FolderForCopies() {
    static const TempDir folder;
    fs::permissions(folder.path(), fs::perms{0755});
    return folder.path();
}

// copy_file throws when the target exists, so programs copied in one run need different file
// names.
std::string CopyAnyoneMayRun(const std::string& program) {
    const fs::path copy = FolderForCopies() / fs::path(program).filename();
    fs::copy_file(program, copy);
    fs::permissions(copy, fs::perms{0755});
    return copy.string();
}

}  // namespace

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
        // Groups go first and the uid last, because without root's uid the others can no longer be
        // changed. If a step fails, body does not run.
        if (RunningAsRoot() && (::setgroups(0, nullptr) != 0 ||
                                ::setresgid(kThrowawayId, kThrowawayId, kThrowawayId) != 0 ||
                                ::setresuid(kThrowawayId, kThrowawayId, kThrowawayId) != 0)) {
            std::_Exit(126);
        }
        // _Exit skips static destructors, so the child does not delete the folder for copies that
        // the parent still uses.
        std::_Exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A body that returns 3 gives 3, and a child killed by SIGKILL (9) gives 137. Only the low 8
    // bits of an exit code arrive.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Reading starts after the child has ended, so its output has to fit in the pipe's buffer. Without
// a pipe, body does not run and status stays -1.
UnprivilegedRun AsUnprivilegedWriting(const std::function<int(int out)>& body) {
    int pipe[2];
    if (::pipe(pipe) != 0) {
        return {};
    }
    UnprivilegedRun run;
    run.status = AsUnprivilegedUser([&] {
        ::close(pipe[0]);
        return body(pipe[1]);
    });
    ::close(pipe[1]);
    char buffer[4096];
    // read reports the end only once no write end is open, so the parent closes its own first.
    for (ssize_t count = 0; (count = ::read(pipe[0], buffer, sizeof buffer)) > 0;) {
        run.written.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(pipe[0]);
    return run;
}

std::string OutputAsUnprivileged(const std::function<std::string()>& body) {
    const UnprivilegedRun run = AsUnprivilegedWriting([&](int out) {
        const std::string text = body();
        return ::write(out, text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 1;
    });
    return run.status == 0 ? run.written
                           : "<caller failed, status " + std::to_string(run.status) + ">";
}

std::vector<std::string> UnprivilegedLauncher() {
    if (!RunningAsRoot()) {
        return {};
    }
    const std::string id = std::to_string(kThrowawayId);
    return {"setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups", "--"};
}

std::string RunnableByUnprivileged(const std::string& program) {
    if (!RunningAsRoot()) {
        return program;
    }
    static std::map<std::string, std::string> copies;
    if (const auto known = copies.find(program); known != copies.end()) {
        return known->second;
    }
    return copies.emplace(program, CopyAnyoneMayRun(program)).first->second;
}

void GiveToUnprivileged(const std::string& path) {
    // lchown changes a link itself, not its target, and nothing inside a folder.
    if (RunningAsRoot()) {
        (void)::lchown(path.c_str(), kThrowawayId, kThrowawayId);
    }
}

}  // namespace velloquin
