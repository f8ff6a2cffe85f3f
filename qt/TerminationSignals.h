#pragma once

// Ctrl+C, SIGTERM, SIGHUP and SIGQUIT (velloquin/TerminationSignals.h) end the desktop program
// the way Exit does: through its event loop,
// so a command in progress, a save above all, always finishes first. Without this a signal
// lands on whichever of Qt's threads the kernel picks and ends the process mid-save.
//
// BlockTerminationSignals must run first thing in main, before any thread starts: every thread
// inherits the blocked set. WatchTerminationSignals then takes them from the event loop.

#include <QObject>

void BlockTerminationSignals();

// Leaves the event loop with status 0 when one of the signals arrives. Needs the application
// object; the watcher lives as a child of parent.
void WatchTerminationSignals(QObject& parent);
