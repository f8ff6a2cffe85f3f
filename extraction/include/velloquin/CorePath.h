#pragma once

// Paths as the core takes them: bytes on POSIX; on Windows UTF-8 with backslashes, the form a
// Windows dialog answers in. Each front end turns the names it is given (a dialog's answer, a
// dropped file, a name to write from the command line) into this form once, here.

#include <string>

namespace velloquin {

// On Windows forward slashes become backslashes: Windows opens paths with either, but the name
// rule ends the folder part only at a backslash or a drive colon. Elsewhere the path is
// returned as it is.
std::string WithNativeSeparators(std::string path);

}  // namespace velloquin
