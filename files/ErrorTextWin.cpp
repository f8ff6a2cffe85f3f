#include <windows.h>

#include <string>

#include "IoErrorCodes.h"
#include "velloquin/ErrorText.h"
#include "velloquin/WideText.h"

namespace velloquin {

namespace {

// The system's own description, in the user's language, without its closing full stop.
std::string systemsWordsFor(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring words(text == nullptr ? L"" : text, length);
    LocalFree(text);
    while (!words.empty() && (words.back() == L'\n' || words.back() == L'\r' ||
                              words.back() == L' ' || words.back() == L'.')) {
        words.pop_back();
    }
    if (words.empty()) {
        return "Windows gives no description of it";
    }
    words[0] = static_cast<wchar_t>(towlower(words[0]));
    return Utf8FromWide(words);
}

}  // namespace

// What the errors a save or a scan meets mean to a player; the system's description for the rest.
std::string SystemErrorCause(int error) {
    const auto code = static_cast<DWORD>(error);
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return "the folder does not exist";
        case ERROR_ACCESS_DENIED:
            return "permission denied";
        case ERROR_INVALID_PARAMETER:
        case ERROR_INVALID_FUNCTION:
            return "not a regular file";
        case ERROR_BAD_DEV_TYPE:
            return "a device, not a file";
        case ERROR_GEN_FAILURE:
            return "the device reported a failure";
        case ERROR_CANT_RESOLVE_FILENAME:
            return "the path's links lead round in a loop";
        case ERROR_SHARING_VIOLATION:
            return "another program has the file open";
        case ERROR_LOCK_VIOLATION:
            return "another program has locked part of the file";
        case ERROR_INVALID_NAME:
            return std::string(kWindowsNameCharactersRule);
        case ERROR_FILENAME_EXCED_RANGE:
            return "the name is longer than the file system allows";
        case ERROR_NOT_READY:
            return "the drive is not ready";
        case ERROR_CRC:
        case ERROR_IO_DEVICE:
            return "the disk reported a failure";
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
            return "the network folder cannot be found";
        case ERROR_NETNAME_DELETED:
        case ERROR_UNEXP_NET_ERR:
            return "the network connection was lost";
        case ERROR_WRITE_PROTECT:
            return "the disk is write-protected";
        default:
            return systemsWordsFor(code);
    }
}

std::string SystemErrorMessage(int code) {
    switch (code) {
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return IoErrorMessage(IoErrorCode::kDiskFull);
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_TOO_MANY_OPEN_FILES:
        case ERROR_ACCESS_DENIED:
            // The writer's codes are Windows' own for these.
            return IoErrorMessage(code);
        default:
            return "I/O error " + std::to_string(code) + "; " + SystemErrorCause(code);
    }
}

}  // namespace velloquin
