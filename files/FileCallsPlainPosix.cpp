#include <sys/stat.h>

#include <cerrno>

#include "FileCalls.h"

namespace velloquin::FileCalls {

namespace {

int unsupported(int error) {
    errno = error;
    return -1;
}

}  // namespace

namespace PlainPosix {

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

// The BSDs and macOS keep the flags chflags sets in st_flags; elsewhere nothing tells.
bool folderKeepsItsNames([[maybe_unused]] int folder) {
#if defined(UF_APPEND) && defined(SF_APPEND) && defined(UF_IMMUTABLE) && defined(SF_IMMUTABLE)
    struct stat status {};
    return ::fstat(folder, &status) == 0 &&
           (status.st_flags & (UF_APPEND | SF_APPEND | UF_IMMUTABLE | SF_IMMUTABLE)) != 0;
#else
    return false;
#endif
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

}  // namespace PlainPosix

void AnswerAsPlainPosix(Table& table) {
    const Table plain;
    table.openUnnamed = plain.openUnnamed;
    table.nameUnnamed = plain.nameUnnamed;
    table.renameWithoutReplacing = plain.renameWithoutReplacing;
    table.exchange = plain.exchange;
    table.folderKeepsItsNames = plain.folderKeepsItsNames;
    table.reserveSpace = plain.reserveSpace;
    table.listAttributes = plain.listAttributes;
    table.getAttribute = plain.getAttribute;
    table.setAttribute = plain.setAttribute;
    table.removeAttribute = plain.removeAttribute;
}

}  // namespace velloquin::FileCalls
