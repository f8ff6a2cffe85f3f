#pragma once

// Lets a test mount file systems (a tiny tmpfs, a read-only one) without touching the
// machine's own mounts.

#include <functional>

namespace velloquin {

// The exit code InPrivateMountNamespace gives when this machine does not let it mount.
inline constexpr int kCannotMount = 77;

// Runs body in a child process with a mount namespace of its own (inside a user namespace of
// its own when the caller is not root) and returns body's result
// (its exit code), or 128 + the signal when the child was killed.
int InPrivateMountNamespace(const std::function<int()>& body);

}  // namespace velloquin
