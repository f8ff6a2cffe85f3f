#pragma once

// What a collection adds to the core's messages where they alone tell a player nothing
// ("Invalid filename", "I/O error 32", "Cannot open file X", "Stream read error"): a few plain
// words on the cause, found from the file itself, its name and its folder. The desktop
// program's Load and Save as... show the core's messages as they are.

#include <string>

namespace velloquin {

// message followed by "; " and the explanation, or message as it is where none applies. file is
// the tactic file being written, as the core was given it.
std::string WithPlainWords(const std::string& message, const std::string& file);

// The message of a failed scan of match followed by "; " and its cause ("Cannot open file X;
// no such file", "Stream read error; the file is empty"), or as it is where none is found.
std::string ScanFailureInPlainWords(const std::string& message, const std::string& match);

}  // namespace velloquin
