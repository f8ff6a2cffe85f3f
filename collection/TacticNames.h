#pragma once

// The names the program chooses for the tactics it collects: tactic K of some/path/Derby.pkm is
// Derby-K.tac, with the tactic name Derby-K; where that name is taken, Derby-K (2).tac,
// Derby-K (3).tac and so on, as a file manager names copies. A match's name is the player's
// choice, not a tactic name: whatever it holds, the chosen name is one the writer takes.

#include <cstddef>
#include <string>
#include <string_view>

namespace velloquin {

// How many bytes the control character at `at` takes: C0 controls and DEL one, C1 controls as
// UTF-8 writes them (C2 80 to C2 9F) two; 0 for any other character. Such characters would act on
// a terminal, and the game shows none of them.
std::size_t ControlCharacterLength(std::string_view text, std::size_t at);

// The longest file name (in bytes) a chosen name may take: the shortest limit of the file
// systems a game folder lives on (255 bytes for one name on Linux, 255 UTF-16 units on Windows).
inline constexpr std::size_t kMaxChosenNameBytes = 255;

// The stem of the file name of copy (1 for the first) of tactic slot of the match whose file
// name without its extension is matchStem: control characters become spaces, the characters
// Windows allows in no file name (\ : * ? " < > |) underscores, a device's name before the
// first dot gets an underscore (lpt1.final: lpt1_.final), and the stem is shortened by whole
// characters so that the tactic name fits the writer's 127 characters, the file name
// kMaxChosenNameBytes and, in UTF-16 units, maxNameUnits (what a Windows folder's path leaves of
// the 259 characters the game opens). The same on every system, so that a collection made on
// one copies to the other. Returns the file name, ".tac" included.
std::string ChosenTacticFileName(std::string_view matchStem, int slot, int copy,
                                 std::size_t maxNameUnits = kMaxChosenNameBytes);

}  // namespace velloquin
