#include "PlainWords.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "FolderRead.h"
#include "velloquin/ErrorText.h"
#include "velloquin/TacticFile.h"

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

bool isLongerThanWindowsTakes(const std::filesystem::path& file) {
#ifdef _WIN32
    constexpr std::size_t kMaxWindowsPath = 259;  // the longest the writer takes, made absolute
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(file, error);
    return !error && absolute.native().size() > kMaxWindowsPath;
#else
    static_cast<void>(file);
    return false;
#endif
}

std::optional<std::string> explanationOfInvalidName(const std::string& file) {
    if (IsReservedDeviceName(file)) {
        return "Windows keeps that name for a device, with any extension; choose another";
    }
    const std::optional<std::filesystem::path> path = pathOf(file);
    if (!path) {
        return std::nullopt;
    }
    if (isLongerThanWindowsTakes(*path)) {
        return "the path is longer than the 259 characters the game can open";
    }
    if (folderIsMissing(*path)) {
        return "the folder does not exist";
    }
    return std::nullopt;
}

std::optional<std::string> explanationOf(const std::string& message, const std::string& file) {
    if (message == IoErrorMessage(3)) {  // Invalid filename
        return explanationOfInvalidName(file);
    }
    if (message == IoErrorMessage(32)) {  // ERROR_SHARING_VIOLATION
        return "another program has the file open";
    }
    if (message == IoErrorMessage(123)) {  // ERROR_INVALID_NAME
        return "Windows allows none of \\ / : * ? \" < > | in a file name";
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
