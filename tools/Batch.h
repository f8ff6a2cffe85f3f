#pragma once

// The work of pkm2tac: scans each match in turn and lists or writes the tactics that this
// match's own scan found. Never reads the process-wide tactic slots, so a match with one
// tactic cannot hand on the second tactic of the match before it.
//
// Normal output (listing lines, "tactic K -> FILE" lines) goes to out; each failure goes to err
// as "pkm2tac: MATCH: MESSAGE" and the batch goes on with what is left. A run over more than one
// match ends with a summary line on err, unless quiet.

#include <iosfwd>

#include "Options.h"

namespace velloquin {

// Which of the two streams is a terminal: names shown there have their control characters
// escaped, as ls shows them, so that a file name cannot drive the terminal.
struct Terminals {
    bool out = false;
    bool err = false;
    // The width of the terminal standard error goes to, where a long run draws its progress
    // line; 0 when standard error is no terminal (or, on Windows, no console).
    int errColumns = 0;
};

// Returns the exit status: 0 when every requested tactic of every match was written or listed,
// 1 when anything failed.
int RunBatch(const Options& options, std::ostream& out, std::ostream& err,
             Terminals terminals = {});

}  // namespace velloquin
