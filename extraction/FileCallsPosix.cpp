#include <cerrno>

#include "FileCalls.h"

namespace velloquin::FileCalls {

namespace {

int unsupported(int error) {
    errno = error;
    return -1;
}

}  // namespace

int openUnnamed(int /*folder*/, mode_t /*mode*/) {
    return unsupported(EOPNOTSUPP);
}

int nameUnnamed(int /*fd*/, int /*folder*/, const char* /*name*/) {
    return unsupported(EOPNOTSUPP);
}

int renameWithoutReplacing(int /*folder*/, const char* /*from*/, const char* /*to*/) {
    return unsupported(EINVAL);
}

int exchange(int /*folder*/, const char* /*a*/, const char* /*b*/) {
    return unsupported(EINVAL);
}

bool folderKeepsItsNames(int /*folder*/) {
    return false;
}

int reserveSpace(int /*fd*/, off_t /*size*/) {
    return unsupported(EOPNOTSUPP);
}

ssize_t listAttributes(int /*fd*/, char* /*names*/, std::size_t /*size*/) {
    return unsupported(ENOTSUP);
}

ssize_t getAttribute(int /*fd*/, const char* /*name*/, void* /*value*/, std::size_t /*size*/) {
    return unsupported(ENOTSUP);
}

int setAttribute(int /*fd*/, const char* /*name*/, const void* /*value*/, std::size_t /*size*/) {
    return unsupported(ENOTSUP);
}

int removeAttribute(int /*fd*/, const char* /*name*/) {
    return unsupported(ENOTSUP);
}

}  // namespace velloquin::FileCalls
