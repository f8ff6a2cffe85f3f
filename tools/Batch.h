#pragma once

// The work of pkm2tac: scans each match in turn and lists or writes the tactics that this
// match's own scan found. Never reads the process-wide tactic slots, so a match with one
// tactic cannot hand on the second tactic of the match before it.
//
// Normal output (listing lines, "tactic K -> FILE" lines) goes to out; each failure goes to err
// as "pkm2tac: MATCH: MESSAGE" and the batch goes on with what is left.

#include <iosfwd>

#include "Options.h"

namespace velloquin {

// Which of the two streams is a terminal: names shown there have their control characters
// escaped, as ls shows them, so that a file name cannot drive the terminal.
struct Terminals {
    bool out = false;
    bool err = false;
};

// Returns the exit status: 0 when every requested tactic of every match was written or listed,
// 1 when anything failed.
int RunBatch(const Options& options, std::ostream& out, std::ostream& err,
             Terminals terminals = {});

}  // namespace velloquin
