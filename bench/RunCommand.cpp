/*
 * Runs a command in a child process, capturing its standard output through a pipe and measuring
 * wall time and peak memory. The child points its output at the pipe, discards standard error and
 * executes the command; the parent drains the pipe first and only then collects the exit status.
 */
#include "RunCommand.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace {

[[noreturn]] void runChild(const std::vector<std::string>& argv, int outputPipe) {
    const int devNull = ::open("/dev/null", O_WRONLY);
    if (::dup2(outputPipe, STDOUT_FILENO) < 0 || devNull < 0 ||
        ::dup2(devNull, STDERR_FILENO) < 0) {
        ::_exit(127);
    }
    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
}

}  // namespace

CommandRun RunCommand(const std::vector<std::string>& argv) {
    std::array<int, 2> pipeEnds{};
    // Both ends close themselves when the command is executed; the copy dup2 makes as standard
    // output does not inherit the flag and stays open.
    if (::pipe2(pipeEnds.data(), O_CLOEXEC) != 0) {
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        runChild(argv, pipeEnds[1]);
    }
    ::close(pipeEnds[1]);
    if (child < 0) {
        ::close(pipeEnds[0]);
        throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    }
    CommandRun run;
    std::array<char, 4096> chunk{};
    ssize_t count = 0;
    // A count of 0 comes once no write end is left open, so the parent had to close its own first.
    // Waiting before draining could hang: a child that fills the pipe blocks until someone reads.
    while ((count = ::read(pipeEnds[0], chunk.data(), chunk.size())) != 0) {
        if (count > 0) {
            run.output.append(chunk.data(), static_cast<std::size_t>(count));
        } else if (errno != EINTR) {
            break;
        }
    }
    ::close(pipeEnds[0]);
    int status = 0;
    rusage usage{};
    // wait4 reports the resource usage of this child alone.
    while (::wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A command ended by a signal has no exit status and gets -1.
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.peakRssKiB = usage.ru_maxrss;
    // runChild exits with 127 when the command cannot be started.
    if (run.exitStatus == 127) {
        throw std::runtime_error("cannot run " + argv.front());
    }
    return run;
}
