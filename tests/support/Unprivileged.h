#pragma once

// A caller that permission bits stop. Root passes every permission check, so tests of
// behaviour that depends on permissions run their caller through these helpers: as root they
// drop to a throwaway user, otherwise they keep the (already unprivileged) current user.

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace velloquin {

// The uid and gid a test drops to when it runs as root; no account has them.
inline constexpr uid_t kThrowawayId = 54321;

// A second throwaway user, for "someone else" when the tests run as root.
inline constexpr uid_t kOtherThrowawayId = 54322;

bool RunningAsRoot();

// The uid and gid an unprivileged caller from these helpers has.
uid_t UnprivilegedUid();
gid_t UnprivilegedGid();

// Runs body in a child process as the unprivileged caller and returns body's result (its exit
// code), or 128 + the signal when the child was killed.
int AsUnprivilegedUser(const std::function<int()>& body);

struct UnprivilegedRun {
    int status = -1;      // as AsUnprivilegedUser returns it
    std::string written;  // what the child wrote to the descriptor it was handed
};

// Runs body as AsUnprivilegedUser does, handing it the write end of a pipe, and returns its
// status and what it wrote there.
UnprivilegedRun AsUnprivilegedWriting(const std::function<int(int out)>& body);

// Runs body as AsUnprivilegedUser does and returns the text it produced, or a text that says
// why there is none (the child could not drop its rights, died or could not hand the text over).
std::string OutputAsUnprivileged(const std::function<std::string()>& body);

// The launcher words (for RunProgram) that start a program as the unprivileged caller.
std::vector<std::string> UnprivilegedLauncher();

// The path of a copy of program that the unprivileged caller may run, made once per program while
// the test program runs. As root that caller is a throwaway user, who may not enter a build
// folder under a folder of mode 0700 (a home, say); otherwise it is the user who built program,
// and program itself is returned.
std::string RunnableByUnprivileged(const std::string& program);

// Hands path to the unprivileged caller, so that it may write there.
void GiveToUnprivileged(const std::string& path);

}  // namespace velloquin
