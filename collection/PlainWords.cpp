#include "PlainWords.h"

#include <optional>

#include "FolderRead.h"
#include "IoErrorCodes.h"
#include "velloquin/ErrorText.h"
#include "velloquin/Path.h"

namespace velloquin {

namespace {

// Where the folder a name is in is not one: Windows says only "Invalid filename" then, and
// "File access denied" for a folder removed while another program still had it open (its
// removal pending until that program lets go).
std::optional<std::string> explanationOfMissingFolder(const std::string& file) {
    const Path folder = Path(file).folder();
    if (!folder.string().empty() && !IsFolder(folder.string())) {
        return "the folder does not exist";
    }
    return std::nullopt;
}

std::optional<std::string> explanationOf(const std::string& message, const std::string& file) {
    if (message != IoErrorMessage(IoErrorCode::kInvalidFilename) &&
        message != IoErrorMessage(IoErrorCode::kAccessDenied)) {
        return std::nullopt;
    }
    if (std::optional<std::string> missing = explanationOfMissingFolder(file)) {
        return missing;
    }
    // The save refuses a file the player marked read-only (--force over it), which the system
    // reports as any other refusal.
    if (message == IoErrorMessage(IoErrorCode::kAccessDenied) && IsReadOnlyFile(file)) {
        return "the file is read-only";
    }
    return std::nullopt;
}

// A match too short for a window, or one that ends inside the tactic whose start it holds: what
// the scan's one read error means, told apart by the file's size.
std::optional<std::string> causeOfReadError(const std::string& match) {
    const std::optional<std::uint64_t> size = FileSizeOf(match);
    if (!size) {
        return std::nullopt;
    }
    if (*size == 0) {
        return "the file is empty";
    }
    if (*size < 3) {
        return "the file is too short to be a match";
    }
    return "the file ends inside a tactic";
}

}  // namespace

std::optional<std::string> ScanFailureCause(const std::string& message, const std::string& match) {
    if (message.starts_with(kCannotOpenFile)) {
        return WhyCannotOpen(match);
    }
    if (message == kStreamReadError) {
        return causeOfReadError(match);
    }
    return std::nullopt;
}

std::string ScanFailureInPlainWords(const std::string& message, const std::string& match) {
    const std::optional<std::string> cause = ScanFailureCause(message, match);
    return cause ? message + "; " + *cause : message;
}

std::string WithPlainWords(const std::string& message, const std::string& file) {
    const std::optional<std::string> explanation = explanationOf(message, file);
    return explanation ? message + "; " + *explanation : message;
}

}  // namespace velloquin
