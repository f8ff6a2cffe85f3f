/*
 * Tells from one attribute query, without opening the file, whether Windows marks it read-only.
 */
#include <windows.h>

#include "PlainWords.h"
#include "velloquin/WideText.h"

namespace velloquin {

bool IsReadOnlyFile(const std::string& file) {
    const std::optional<std::wstring> path = WidePath(file);
    if (!path) {
        return false;
    }
    const DWORD attributes = GetFileAttributesW(path->c_str());
    // The query describes a link itself, not its target, so the reparse bit excludes links.
    constexpr DWORD kNotAFile = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & kNotAFile) == 0 &&
           (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

}  // namespace velloquin
