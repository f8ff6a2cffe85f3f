#pragma once

// pkm2tac.exe's words from the command line Windows hands it, split as the C runtime splits
// them but for one case: cmd's completion types a quoted folder with its trailing backslash
// ("C:\Saves\2008-09\"), which the runtime reads as a literal quote that goes on into the next
// word. A quote is in no Windows file name and in no word pkm2tac takes, so there the backslash
// is kept and the quote ends the word.

#include <string>
#include <string_view>
#include <vector>

namespace velloquin {

// The words after the program's name in commandLine (GetCommandLineW's).
std::vector<std::wstring> ArgumentsOfCommandLine(std::wstring_view commandLine);

}  // namespace velloquin
