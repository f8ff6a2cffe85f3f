#pragma once

// The Windows program's command line and what it prints. The program is a windowed one: it has
// no console of its own, and a console it was started from does not wait for it.

#include <string>
#include <vector>

#include "CommandLine.h"

// The program's arguments after its own name, as Windows splits its command line (quotes keep
// a name with spaces whole), in UTF-8, so that every character of a name survives.
std::vector<std::string> CommandLineArguments();

// Prints --help, --version or a usage error where a player who asked can read it: on standard
// output (or error) when it was redirected to a file or a pipe, else in the console the program
// was started from, else, as when it was started from a shortcut, in a box. The program's exit
// status.
int PrintOutsideAWindow(const velloquin::PrintAndExit& printed);
