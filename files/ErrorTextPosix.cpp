/*
 * Puts errno values into words in two forms. SystemErrorCause gives the bare reason, which
 * StreamReadError keeps as its cause. SystemErrorMessage gives a whole line: IoErrorMessage's text
 * where an errno fits one of its codes, otherwise the number followed by SystemErrorCause's
 * reason. Neither keeps any state. The Windows source defines the same two functions, so a program
 * links one or the other.
 */
#include <cerrno>

#include "IoErrorCodes.h"
#include "velloquin/ErrorText.h"

namespace velloquin {

// What the errors a save, a scan or a folder's reading meet on Linux's file systems mean to a
// player. strerror's texts are the C library's, lower case or not, in whatever language: never
// shown.
std::string SystemErrorCause(int error) {
    switch (error) {
        case ENOENT:
            return "the folder does not exist";
        case ENOTDIR:
            return "part of the path is a file, not a folder";
        case ENAMETOOLONG:
            return "the name is longer than the file system allows";
        case EACCES:
        case EPERM:
            return "permission denied";
        case EROFS:
            return "the disk is read-only";
        case ENOSPC:
        case EDQUOT:
            return "the disk is full";
        case EFBIG:
            return "the file is larger than the file system or a limit allows";
        case EMFILE:
        case ENFILE:
            return "too many files are open";
        case EISDIR:
            return "it is a folder";
        case ETXTBSY:
            return "the file is in use as a running program";
        case EIO:
        case EREMOTEIO:
            return "the disk reported a failure";
        case EUCLEAN:
        case EBADMSG:
            return "the file system is damaged; check the disk";
        case EINVAL:
        // ENOTSUP has the same number as EOPNOTSUPP on Linux, so it lands here too; a label of its
        // own would be a duplicate case.
        case EOPNOTSUPP:
        case ENOSYS:
            return "the file system does not support the operation";
        case ENOMEM:
            return "the system ran out of memory";
        // A non-blocking flock refuses with EWOULDBLOCK, which on Linux is the same number as
        // EAGAIN.
        case EAGAIN:
        case ENOLCK:
            return "the file is locked by another program";
        case EINTR:
            return "the operation was interrupted";
        case EXDEV:
            return "the file is on another disk";
        case EMLINK:
            return "the file has too many links";
        case ENOTEMPTY:
            return "the folder is not empty";
        case EOVERFLOW:
            return "the file is too large for the operation";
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
        case ENETDOWN:
        case ENETUNREACH:
        case ECONNRESET:
        case ECONNABORTED:
            return "the network share does not answer";
        default:
            return "the system reported a failure it gives no reason for";
    }
}

std::string SystemErrorMessage(int code) {
    switch (code) {
        case ENOENT:
            // ENOENT takes the text for a bad name, not kFileNotFound's, because the words after
            // it blame the folder.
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
        // A file over a size limit reads "Disk full" here, although SystemErrorCause words EFBIG
        // apart from ENOSPC.
        case EFBIG:
            return IoErrorMessage(IoErrorCode::kDiskFull);
        // The number stays beside the words because several errnos share one reason. EIO, 5 on
        // Linux, becomes "I/O error 5; the disk reported a failure", and so an unlisted errno can
        // still be told from another.
        default:
            return "I/O error " + std::to_string(code) + "; " + SystemErrorCause(code);
    }
}

}  // namespace velloquin
