#include <windows.h>

#include <random>

#include "FolderCheck.h"
#include "FolderRead.h"
#include "velloquin/ErrorText.h"
#include "velloquin/Path.h"
#include "velloquin/WideText.h"

namespace velloquin {

namespace {

// A name as the save gives its temporary files, so that a tool that passes those by passes this
// one by too.
std::string probeNameIn(const std::string& folder) {
    std::random_device random;
    std::uniform_int_distribution<unsigned> digit(0, 15);
    std::string name = ".velloquin-";
    for (int i = 0; i < 12; ++i) {
        name += "0123456789abcdef"[digit(random)];
    }
    return (Path(folder) / name).string();
}

}  // namespace

std::optional<std::string> WhyFolderCannotTakeFiles(const std::string& folder) {
    if (std::optional<std::string> why = WhyNotAFolder(folder)) {
        return why;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::optional<std::wstring> name = WidePath(OpenablePath(probeNameIn(folder)));
        if (!name) {
            return "not a folder";
        }
        // Removed by the system as its handle closes, also should the program end before that.
        const HANDLE file = CreateFileW(
            name->c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
            FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            return std::nullopt;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            return kNoFileCanBeCreated + SystemErrorCause(static_cast<int>(error));
        }
    }
    return kNoFileCanBeCreated + SystemErrorCause(ERROR_FILE_EXISTS);
}

}  // namespace velloquin
