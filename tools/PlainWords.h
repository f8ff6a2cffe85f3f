#pragma once

// What pkm2tac adds to a writer's message where its code alone tells a player nothing ("Invalid
// filename", "I/O error 32"): a few plain words on the cause, found from the file's name and
// folder. The desktop program shows the writer's messages as they are.

#include <string>

namespace velloquin {

// message followed by "; " and the explanation, or message as it is where none applies. file is
// the tactic file being written, as the core was given it.
std::string WithPlainWords(const std::string& message, const std::string& file);

}  // namespace velloquin
