#pragma once

// The command line of pkm2tac, parsed by hand so that the same code serves main() and a wmain()
// that converts UTF-16 arguments to UTF-8. Usual conventions: options and matches may be mixed,
// "--" ends the options, short options bundle ("-fqt2"), an argument follows its option
// directly or as the next word ("-t2", "-t 2", "--tactic=2", "--tactic 2").

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "velloquin/Path.h"

namespace velloquin {

struct Options {
    bool list = false;
    bool force = false;
    bool quiet = false;
    bool unique = false;            // each distinct tactic once, the destination folder's included
    std::optional<int> tactic;      // 1 or 2; none: every tactic found
    std::optional<Path> output;     // a name as chosen in the save dialog
    std::optional<Path> directory;  // where default names go; none: the current folder
    std::vector<std::string> matches;    // as given, in order, and so shown
    std::vector<std::string> filesFrom;  // lists of matches, "-" for standard input
    bool nullSeparated = false;          // the lists' names end in NUL bytes, not lines
    std::optional<Path> duplicates;      // list the copies in this folder instead
    bool noWait = false;         // fail at once where another run is writing into the folder
    std::optional<Path> report;  // a CSV record of every tactic found
};

struct ShowHelp {};
struct ShowVersion {};

// A command line that cannot run, with what is wrong in a few words and no full stop ("missing
// MATCH", "'--output' needs '--tactic'"): options are quoted, the names of values (MATCH,
// FILE) are not.
struct UsageError {
    std::string message;
};

using ParsedCommandLine = std::variant<Options, ShowHelp, ShowVersion, UsageError>;

// args are the words after the program's name. --help and --version take effect where they
// stand: a usage error before them is reported, anything after them is ignored.
ParsedCommandLine ParseOptions(const std::vector<std::string>& args);

}  // namespace velloquin
