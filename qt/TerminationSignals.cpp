/*
 * Turns termination signals into an ordinary exit from the event loop on Linux, and does nothing
 * elsewhere. Blocked signals stay pending until a signalfd reports them to a notifier in the event
 * loop, so both functions must use the same signal set.
 */
#include "TerminationSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>

#ifdef Q_OS_LINUX

#include <sys/signalfd.h>
#include <unistd.h>

#include "velloquin/TerminationSignals.h"

void BlockTerminationSignals() {
    const sigset_t blocked = velloquin::TerminationSignalSet();
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
}

void WatchTerminationSignals(QObject& parent) {
    const sigset_t blocked = velloquin::TerminationSignalSet();
    const int descriptor = signalfd(-1, &blocked, SFD_NONBLOCK | SFD_CLOEXEC);
    if (descriptor < 0) {
        return;  // the blocked stay blocked: the program then ends only through its window
    }
    auto* notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, &parent);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [descriptor] {
        signalfd_siginfo info{};
        // Drains what is pending; the descriptor is non-blocking, so read fails once nothing is
        // left and the loop ends.
        while (read(descriptor, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        }
        QCoreApplication::exit(0);
    });
}

#else

void BlockTerminationSignals() {}

void WatchTerminationSignals(QObject& /*parent*/) {}

#endif
