/*
 * Holds the error wording that does not depend on the system: a closing full stop, a failed
 * opening with its path, and the text of an IoErrorCode. StreamReadError adds a cause from
 * SystemErrorCause, which the platform's own source defines.
 */
#include "velloquin/ErrorText.h"

#include "IoErrorCodes.h"

namespace velloquin {

std::string WithFullStop(std::string_view message) {
    std::string text(message);
    // Goes by character order: "done" gains a stop, "done." and "done!" do not. Without the
    // unsigned cast, a UTF-8 byte could compare as negative.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') {
        text += '.';
    }
    return text;
}

StreamReadError::StreamReadError(int systemError)
    : ExtractionError(std::string(kStreamReadError)), m_cause(SystemErrorCause(systemError)) {}

std::string CannotOpenFileMessage(std::string_view path) {
    std::string message(kCannotOpenFile);
    message += ' ';
    message += path;
    return message;
}

std::string IoErrorMessage(int code) {
    switch (code) {
        case IoErrorCode::kFileNotFound:
            return "File not found";
        case IoErrorCode::kInvalidFilename:
            return "Invalid filename";
        case IoErrorCode::kTooManyOpenFiles:
            return "Too many open files";
        case IoErrorCode::kAccessDenied:
            return "File access denied";
        case IoErrorCode::kDiskFull:
            return "Disk full";
        default:
            return "I/O error " + std::to_string(code);
    }
}

}  // namespace velloquin
