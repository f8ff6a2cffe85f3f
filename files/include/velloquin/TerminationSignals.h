#pragma once

// The signals that ask a program to end (Ctrl+C, kill, a closed terminal, Ctrl+\): a save holds
// them back until it is finished or undone, and the desktop program ends on them as Exit does,
// through its event loop. POSIX systems only.

#include <csignal>

namespace velloquin {

sigset_t TerminationSignalSet();

}  // namespace velloquin
