/*
 * Turns every forward slash into a backslash on Windows; elsewhere returns paths unchanged.
 */
#include "velloquin/CorePath.h"

#include <algorithm>

namespace velloquin {

std::string WithNativeSeparators(std::string path) {
#ifdef _WIN32
    std::replace(path.begin(), path.end(), '/', '\\');
#endif
    return path;
}

}  // namespace velloquin
