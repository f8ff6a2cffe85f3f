#pragma once

// Names from Qt (a dialog's answer, a dropped file) as the core takes them, turned once here:
// the system's file name bytes on POSIX; UTF-8 with backslashes on Windows, whatever the ANSI
// code page and whichever slash Qt used.

#include <QString>
#include <string>

std::string CorePathFromQString(const QString& path);
