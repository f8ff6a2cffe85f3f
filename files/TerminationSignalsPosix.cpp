/*
 * Builds the set by value, emptied first because sigaddset needs an initialised set; blocks
 * nothing itself.
 */
#include <initializer_list>

#include "velloquin/TerminationSignals.h"

namespace velloquin {

sigset_t TerminationSignalSet() {
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        sigaddset(&signals, signal);
    }
    return signals;
}

}  // namespace velloquin
