#pragma once

// The work of pkm2tac, in its words: the collection engine's run over the matches the command
// line names (folders searched, lists read, on Windows wildcards expanded), or the copies in a
// folder of tactic files (--duplicates).
//
// Normal output (listing lines, "tactic K -> FILE" lines) goes to out; each failure goes to err
// as "pkm2tac: MATCH: MESSAGE" and the batch goes on with what is left, but for a destination
// or a list that cannot be read, which ends the run before any match is read. A run over more
// than one match ends with a summary line on err, unless quiet. Each tactic's line is flushed
// before the next file is written, so that a run ended early leaves a log of every file written;
// such a run ends with its summary so far and a line saying it was interrupted.

#include <chrono>
#include <functional>
#include <iosfwd>

#include "Options.h"
#include "ProgressLine.h"

namespace velloquin {

// Which of the two streams is a terminal: names shown there have their control characters
// escaped, as ls shows them, so that a file name cannot drive the terminal.
struct Terminals {
    bool out = false;
    bool err = false;
    // The width of the terminal standard error goes to, where a long run draws its progress
    // line; 0 when standard error is no terminal (or, on Windows, no console).
    int errColumns = 0;
    // Where the progress line reads the time from, so that a test can make a run look long.
    ProgressLine::Clock clock = std::chrono::steady_clock::now;
    // Whether the user has asked the run to end (Ctrl+C, kill, a closed terminal or console):
    // it then stops before the next file is written. None: it is never asked.
    std::function<bool()> interrupted = {};
};

// The exit status of a run ended early by the user, whatever the signal, as a shell reports
// Ctrl+C.
inline constexpr int kExitInterrupted = 130;

// Returns the exit status: 0 when every requested tactic of every match was written, found
// there already or listed, 1 when anything failed, kExitInterrupted when the user ended it. in is
// read for "--files-from -".
int RunBatch(const Options& options, std::istream& in, std::ostream& out, std::ostream& err,
             Terminals terminals = {});

}  // namespace velloquin
