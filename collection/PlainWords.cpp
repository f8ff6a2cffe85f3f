#include "PlainWords.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "FolderRead.h"
#include "IoErrorCodes.h"
#include "velloquin/ErrorText.h"

#ifdef _WIN32
#include "velloquin/WideText.h"
#endif

namespace velloquin {

namespace {

std::optional<std::filesystem::path> pathOf(const std::string& file) {
#ifdef _WIN32
    const std::optional<std::wstring> wide = WidePath(file);
    if (!wide) {
        return std::nullopt;
    }
    return std::filesystem::path(*wide);
#else
    return std::filesystem::path(file);
#endif
}

bool folderIsMissing(const std::filesystem::path& file) {
    std::filesystem::path folder = file.parent_path();
    if (folder.empty()) {
        return false;
    }
    std::error_code error;
    return !std::filesystem::is_directory(folder, error);
}

std::optional<std::string> explanationOfInvalidName(const std::string& file) {
    const std::optional<std::filesystem::path> path = pathOf(file);
    if (!path) {
        return std::nullopt;
    }
    if (folderIsMissing(*path)) {
        return "the folder does not exist";
    }
    return std::nullopt;
}

std::optional<std::string> explanationOf(const std::string& message, const std::string& file) {
    if (message == IoErrorMessage(IoErrorCode::kInvalidFilename)) {
        return explanationOfInvalidName(file);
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

std::string ScanFailureInPlainWords(const std::string& message, const std::string& match) {
    std::optional<std::string> cause;
    if (message.starts_with("Cannot open file")) {
        cause = WhyCannotOpen(match);
    } else if (message == "Stream read error") {
        cause = causeOfReadError(match);
    }
    return cause ? message + "; " + *cause : message;
}

std::string WithPlainWords(const std::string& message, const std::string& file) {
    const std::optional<std::string> explanation = explanationOf(message, file);
    return explanation ? message + "; " + *explanation : message;
}

}  // namespace velloquin
