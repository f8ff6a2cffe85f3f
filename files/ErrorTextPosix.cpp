#include <cerrno>
#include <cstring>

#include "IoErrorCodes.h"
#include "velloquin/ErrorText.h"

namespace velloquin {

namespace {

// What the errors a save meets on Linux's file systems mean to a player; strerror's text for the
// rest.
std::string plainWordsFor(int error) {
    switch (error) {
        case EIO:
            return "the disk reported a failure";
        case EEXIST:
            return "the folder takes no new name, as a full NTFS disk answers";
        case EBUSY:
            return "the file is in use";
        case ELOOP:
            return "the path's links lead round in a loop";
        case ENOTCONN:
            return "the file system is no longer connected (the program that served it ended)";
        case ESTALE:
            return "the network share changed under the program; open the folder again";
        case ENODEV:
        case ENXIO:
            return "the disk is gone";
        case ETIMEDOUT:
        case EHOSTDOWN:
        case EHOSTUNREACH:
            return "the network share does not answer";
        default:
            return std::strerror(error);
    }
}

}  // namespace

std::string SystemErrorMessage(int code) {
    switch (code) {
        case ENOENT:
            return IoErrorMessage(IoErrorCode::kInvalidFilename) + "; the folder does not exist";
        case ENOTDIR:
            return IoErrorMessage(IoErrorCode::kInvalidFilename) +
                   "; part of the path is a file, not a folder";
        case ENAMETOOLONG:
            return IoErrorMessage(IoErrorCode::kInvalidFilename) +
                   "; the name is longer than the file system allows";
        case EMFILE:
        case ENFILE:
            return IoErrorMessage(IoErrorCode::kTooManyOpenFiles);
        case EACCES:
        case EPERM:
        case EISDIR:
        case ETXTBSY:
            return IoErrorMessage(IoErrorCode::kAccessDenied);
        case EROFS:
            return IoErrorMessage(IoErrorCode::kAccessDenied) + "; the disk is read-only";
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return IoErrorMessage(IoErrorCode::kDiskFull);
        default:
            return "I/O error " + std::to_string(code) + "; " + plainWordsFor(code);
    }
}

}  // namespace velloquin
