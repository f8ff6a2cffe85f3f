#include "CorePath.h"

#include <algorithm>

std::string WithNativeSeparators(std::string path) {
#ifdef _WIN32
    std::replace(path.begin(), path.end(), '/', '\\');
#endif
    return path;
}
