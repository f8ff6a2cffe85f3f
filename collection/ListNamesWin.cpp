#include <windows.h>

#include "FolderRead.h"
#include "MatchList.h"
#include "velloquin/WideText.h"

namespace velloquin {

namespace {

// bytes in code page, or nothing where the page holds no such sequence.
std::optional<std::string> decodedIn(UINT codePage, std::string_view bytes) {
    const int length = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(),
                                           static_cast<int>(bytes.size()), nullptr, 0);
    if (length <= 0) {
        return std::nullopt;
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(),
                        static_cast<int>(bytes.size()), wide.data(), length);
    return Utf8FromWide(wide);
}

}  // namespace

// cmd writes a redirected dir /b in the console's (OEM) code page; a program without a console
// reads it in the system's OEM page, which a new console starts with.
std::optional<std::string> NameInCodePage(std::string_view bytes) {
    const UINT console = GetConsoleOutputCP() != 0 ? GetConsoleOutputCP() : GetOEMCP();
    const std::optional<std::string> inConsole = decodedIn(console, bytes);
    if (inConsole && NameIsTaken(*inConsole)) {
        return inConsole;
    }
    if (const std::optional<std::string> inAnsi = decodedIn(CP_ACP, bytes);
        inAnsi && NameIsTaken(*inAnsi)) {
        return inAnsi;
    }
    return inConsole ? inConsole : decodedIn(CP_ACP, bytes);
}

}  // namespace velloquin
