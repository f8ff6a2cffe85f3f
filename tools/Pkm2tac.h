#pragma once

// pkm2tac from its command line to its exit status, for main() and a wmain() alike.

#include <iosfwd>
#include <string>
#include <vector>

#include "Batch.h"

namespace velloquin {

// args are the words after the program's name, in UTF-8; in is standard input, read for a list
// of matches ("--files-from -"). Returns the exit status: 0 when every requested tactic was
// written, found there already or listed (or help or the version was shown), 1 when anything
// failed, 2 for a usage error. terminals says which of out and err is a terminal.
int RunPkm2tac(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
               std::ostream& err, Terminals terminals = {});

}  // namespace velloquin
