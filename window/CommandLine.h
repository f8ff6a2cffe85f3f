#pragma once

// The desktop program's command line, read alike by the Linux and the Windows start: the names
// of matches (or folders) to open once the main window shows, or --help and --version, which
// print their text and end the program before any window opens. "--" ends the options, so that
// a name beginning with "-" can follow it; any other word beginning with "-" is a usage error.
// The first of --help, --version and an unknown option decides. Throws nothing but
// std::bad_alloc.

#include <string>
#include <variant>
#include <vector>

namespace velloquin {

// The window opens and is handed these names as core paths (velloquin/Path.h), in their order
// (none: it opens as it always does).
struct OpenWindow {
    std::vector<std::string> names;
};

// No window: the text goes to standard output with exit status 0, or, for a usage error, to
// standard error with exit status 2.
struct PrintAndExit {
    std::string text;
    int exitStatus = 0;
};

using DesktopCommandLine = std::variant<OpenWindow, PrintAndExit>;

// The arguments after the program's own name: bytes on POSIX, UTF-8 on Windows.
DesktopCommandLine ReadDesktopCommandLine(const std::vector<std::string>& arguments);

// The text laid out for a message box, which wraps long lines itself in a proportional font:
// the lines of a sentence run on as one, a sentence's end still ends its line, and an indented
// option line loses its indent, a tab parting the option from what it does.
std::string ForAMessageBox(const std::string& text);

}  // namespace velloquin
