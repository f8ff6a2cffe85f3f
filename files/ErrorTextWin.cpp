/*
 * Puts Windows error codes into words, as the POSIX source does for errno, under the same two
 * function names. SystemErrorCause looks a code up in the constant table kWords and gives the bare
 * reason. SystemErrorMessage first picks out the codes that have a text in IoErrorMessage, and for
 * the rest joins the number to SystemErrorCause's reason. A new code therefore needs a row in the
 * table, and a case in the switch only if it should read as one of the IoErrorCode texts.
 */
#include <windows.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "IoErrorCodes.h"
#include "velloquin/ErrorText.h"

namespace velloquin {

namespace {

// Codes newer than the headers mingw-w64 ships.
constexpr DWORD kVirusInfected = 225;
// Used both as a table row and as a case label, so it must stay a compile-time constant that fits
// in an int.
constexpr DWORD kDiskQuotaExceeded = 1295;

// The words are a view, not a copy, so a row must point at text that lives as long as the program,
// as a string literal does.
struct Words {
    DWORD error;
    std::string_view words;
};

// What the errors a save, a match's name or a folder's reading can meet mean to a player. The
// system's own descriptions (FormatMessage) are in whatever language and wording Windows has,
// and some name the call rather than the cause ("the parameter is incorrect" for a device opened
// as a file): never shown.
constexpr auto kWords = std::to_array<Words>({
    {ERROR_INVALID_FUNCTION, "not a regular file"},
    {ERROR_FILE_NOT_FOUND, "the folder does not exist"},
    {ERROR_PATH_NOT_FOUND, "the folder does not exist"},
    {ERROR_TOO_MANY_OPEN_FILES, "too many files are open"},
    {ERROR_ACCESS_DENIED, "permission denied"},
    {ERROR_INVALID_HANDLE, "the file was closed under the program"},
    {ERROR_NOT_ENOUGH_MEMORY, "the system ran out of memory"},
    {ERROR_OUTOFMEMORY, "the system ran out of memory"},
    {ERROR_INVALID_DRIVE, "the drive does not exist"},
    {ERROR_NOT_SAME_DEVICE, "the file is on another drive"},
    {ERROR_WRITE_PROTECT, "the disk is write-protected"},
    {ERROR_BAD_UNIT, "the drive does not exist"},
    {ERROR_NOT_READY, "the drive is not ready"},
    {ERROR_CRC, "the disk reported a failure"},
    {ERROR_SEEK, "the disk reported a failure"},
    {ERROR_SECTOR_NOT_FOUND, "the disk reported a failure"},
    {ERROR_WRITE_FAULT, "the disk reported a failure"},
    {ERROR_READ_FAULT, "the disk reported a failure"},
    {ERROR_GEN_FAILURE, "the device reported a failure"},
    {ERROR_SHARING_VIOLATION, "another program has the file open"},
    {ERROR_LOCK_VIOLATION, "another program has locked part of the file"},
    {ERROR_WRONG_DISK, "the wrong disk is in the drive"},
    {ERROR_HANDLE_EOF, "the file ends sooner than its size says"},
    {ERROR_NOT_SUPPORTED, "the file system does not support the operation"},
    {ERROR_REM_NOT_LIST, "the network share does not answer"},
    {ERROR_BAD_NETPATH, "the network folder cannot be found"},
    {ERROR_NETWORK_BUSY, "the network share does not answer"},
    {ERROR_DEV_NOT_EXIST, "the network share is gone"},
    {ERROR_UNEXP_NET_ERR, "the network connection was lost"},
    {ERROR_NETNAME_DELETED, "the network connection was lost"},
    {ERROR_NETWORK_ACCESS_DENIED, "permission denied"},
    {ERROR_BAD_DEV_TYPE, "a device, not a file"},
    {ERROR_BAD_NET_NAME, "the network folder cannot be found"},
    {ERROR_FILE_EXISTS, "the name is taken"},
    {ERROR_CANNOT_MAKE, "the folder takes no new file"},
    {ERROR_INVALID_PARAMETER, "not a regular file"},
    {ERROR_NET_WRITE_FAULT, "the network connection was lost"},
    {ERROR_BROKEN_PIPE, "not a regular file"},
    {ERROR_OPEN_FAILED, "the file could not be opened"},
    {ERROR_CALL_NOT_IMPLEMENTED, "the file system does not support the operation"},
    {ERROR_SEM_TIMEOUT, "the network share does not answer"},
    {ERROR_INVALID_NAME, kWindowsNameCharactersRule},
    {ERROR_DIR_NOT_EMPTY, "the folder is not empty"},
    {ERROR_PATH_BUSY, "the folder is in use"},
    {ERROR_BAD_PATHNAME, kWindowsNameCharactersRule},
    {ERROR_BUSY, "the file is in use"},
    {ERROR_ALREADY_EXISTS, "the name is taken"},
    {ERROR_FILENAME_EXCED_RANGE, "the name is longer than the file system allows"},
    {ERROR_FILE_TOO_LARGE, "the file is larger than the file system allows"},
    {kVirusInfected, "a virus scanner found a virus in the file"},
    {ERROR_PIPE_BUSY, "not a regular file"},
    {ERROR_NO_DATA, "not a regular file"},
    {ERROR_PIPE_NOT_CONNECTED, "not a regular file"},
    {ERROR_DIRECTORY, "part of the path is a file, not a folder"},
    {ERROR_DELETE_PENDING, "the file is being removed"},
    {ERROR_FILE_INVALID, "the file or its folder was removed"},
    {ERROR_MEDIA_CHANGED, "the disk in the drive was changed"},
    {ERROR_NO_MEDIA_IN_DRIVE, "the drive has no disk in it"},
    {ERROR_IO_DEVICE, "the disk reported a failure"},
    {ERROR_DEVICE_NOT_CONNECTED, "the disk is gone"},
    {ERROR_USER_MAPPED_FILE, "another program has the file open"},
    {ERROR_NETWORK_UNREACHABLE, "the network share does not answer"},
    {ERROR_CONNECTION_ABORTED, "the network connection was lost"},
    {kDiskQuotaExceeded, "the disk is full"},
    {ERROR_PRIVILEGE_NOT_HELD, "permission denied"},
    {ERROR_FILE_CORRUPT, "the file system is damaged; check the disk"},
    {ERROR_DISK_CORRUPT, "the file system is damaged; check the disk"},
    {ERROR_NOT_ENOUGH_QUOTA, "the system ran out of memory"},
    {ERROR_CANT_ACCESS_FILE, "the file cannot be reached (a link of a kind Windows cannot follow)"},
    {ERROR_CANT_RESOLVE_FILENAME, "the path's links lead round in a loop"},
    {ERROR_FILE_OFFLINE, "the file is kept online only and cannot be fetched"},
    {ERROR_ENCRYPTION_FAILED, "the file is encrypted"},
    {ERROR_FILE_ENCRYPTED, "the file is encrypted"},
});

}  // namespace

// Takes an int so that the signature is the same on each platform; the cast gives back the DWORD
// that the rows hold.
std::string SystemErrorCause(int error) {
    const auto code = static_cast<DWORD>(error);
    // A linear search, so the rows need no order, but if a code were listed twice the first row
    // would win. Holding the result as a pointer relies on std::array's iterators being plain
    // pointers, as they are in libstdc++.
    const auto* const found = std::find_if(
        kWords.begin(), kWords.end(), [code](const Words& words) { return words.error == code; });
    // The end check must come before found->words is read, since an unlisted code leaves found one
    // past the last row. Both branches become a string_view, from which the returned string is
    // copied.
    return std::string(found == kWords.end()
                           ? "the system reported a failure it gives no reason for"
                           : found->words);
}

// The result has no closing full stop, and neither has SystemErrorCause's, so either can be joined
// to other text; WithFullStop adds one where a sentence is wanted.
std::string SystemErrorMessage(int code) {
    switch (code) {
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
        // The quota code joins the two full-disk codes here, just as EDQUOT joins ENOSPC in the
        // POSIX source.
        case kDiskQuotaExceeded:
            return IoErrorMessage(IoErrorCode::kDiskFull);
        // These four return without a reason from kWords, although the table has rows for them;
        // those rows serve direct callers of SystemErrorCause.
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_TOO_MANY_OPEN_FILES:
        case ERROR_ACCESS_DENIED:
            // The writer's codes are Windows' own for these.
            return IoErrorMessage(code);
        // ERROR_SHARING_VIOLATION, which is 32, becomes "I/O error 32; another program has the
        // file open". A code without a row still shows its number, followed by the table's
        // fallback words.
        default:
            return "I/O error " + std::to_string(code) + "; " + SystemErrorCause(code);
    }
}

}  // namespace velloquin
