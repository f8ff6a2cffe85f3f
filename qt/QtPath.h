#pragma once

// Names from Qt (a dialog's answer, a dropped file) as the core takes them, turned once here into
// the system's file name bytes, and back for what the windows show. The Qt front end runs on Linux
// alone; Windows has its own.

#include <QString>
#include <string>

#include "velloquin/Path.h"

velloquin::Path PathFromQString(const QString& path);

// A core path back as Qt shows and opens it.
QString QStringFromCorePath(const std::string& path);
