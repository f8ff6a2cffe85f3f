#include <sys/stat.h>

#include "PlainWords.h"

namespace velloquin {

bool IsReadOnlyFile(const std::string& file) {
    struct stat status {};
    return ::lstat(file.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace velloquin
