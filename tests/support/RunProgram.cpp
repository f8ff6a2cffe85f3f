/*
 * Spawns the program with its output redirected to files, waits for it, then reads the files back.
 * The temporary folder has to outlive that reading, which is why it is a local of the whole
 * function.
 */
#include "RunProgram.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

#include "TempDir.h"

namespace velloquin {

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::filesystem::path& cwd, const std::string& stdoutPath,
                         const std::vector<std::string>& launcher) {
    // Output goes through files rather than pipes: no deadlock on large output, and a test
    // can hand the program a special file such as /dev/full.
    const TempDir capture;
    const std::string outPath = stdoutPath.empty() ? capture / "out" : stdoutPath;
    const std::string errPath = capture / "err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    if (!cwd.empty()) {
        // File actions run in order, so a relative stdoutPath is opened against the caller's
        // folder before the child changes to cwd.
        posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    }
    std::vector<std::string> words = launcher;
    words.push_back(program);
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        // argv points into the strings of words, so words must not change from here until the
        // spawn.
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    const auto start = std::chrono::steady_clock::now();
    // argv[0] is the launcher's first word when there is one, so that is the name looked up in
    // PATH.
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        throw std::runtime_error("cannot start " + words[0]);
    }
    int status = 0;
    rusage usage{};
    // A signal can interrupt the wait; it is then repeated, or status and usage would stay unset.
    while (::wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    // A given stdoutPath is not read back: /dev/full, for one, yields zero bytes without end.
    return {stdoutPath.empty() ? ReadText(outPath) : "", ReadText(errPath),
            WIFEXITED(status) ? WEXITSTATUS(status) : -1, seconds.count(), usage.ru_maxrss};
}

}  // namespace velloquin
