#pragma once

// Virus scanners, indexers, sync clients and another run reading the same match open a file for
// a moment, often without the sharing a step needs; while they hold it the step fails with a
// sharing or lock violation. Such a step is tried again after these pauses (1.59 s in all), as
// tools that live beside them do, before its error counts: the save's steps, the opening of a
// match and the reading of a tactic file.

#include <windows.h>

#include <array>

#include "FileCallsWin.h"

namespace velloquin {

inline constexpr std::array<DWORD, 8> kRetryPauses = {10, 20, 40, 80, 160, 320, 480, 480};

// Whether error is another program's handle in the way of a read.
inline bool IsSharingConflict(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

// Runs attempt (which returns whether it succeeded, leaving GetLastError() set when not) until it
// succeeds, fails with an error held does not take for another program's, or the pauses are
// used up.
template <typename Held, typename Attempt>
bool RetriedWhileHeld(Held held, Attempt attempt) {
    for (const DWORD pause : kRetryPauses) {
        if (attempt()) {
            return true;
        }
        const DWORD error = GetLastError();
        if (!held(error)) {
            return false;
        }
        FileCalls::Calls().sleep(pause);
        SetLastError(error);
    }
    return attempt();
}

}  // namespace velloquin
