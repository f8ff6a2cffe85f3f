#include <windows.h>

#include "FileCallsWin.h"
#include "FolderRead.h"
#include "RetryWin.h"
#include "velloquin/ErrorText.h"
#include "velloquin/Path.h"
#include "velloquin/WideText.h"

namespace velloquin {

namespace {

std::string causeOf(DWORD error, const char* missing) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return missing;
        case ERROR_ACCESS_DENIED:
            return "permission denied";
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return "another program has the file open";
        case ERROR_INVALID_NAME:
        case ERROR_DIRECTORY:
            return "the name is not valid";
        default:
            return SystemErrorCause(static_cast<int>(error));
    }
}

std::optional<std::wstring> widePath(const std::string& path) {
    return WidePath(OpenablePath(path));
}

// Attributes of path, links followed as opening it would follow them; nothing when there is
// nothing at path, with the reason in GetLastError.
// The length of path made absolute, in UTF-16 units; 0 where it cannot be told.
std::size_t fullPathLength(const std::string& path) {
    const std::optional<std::wstring> wide = WidePath(path);
    return wide ? GetFullPathNameW(wide->c_str(), 0, nullptr, nullptr) : 0;
}

std::optional<DWORD> attributesOf(const std::string& path) {
    const std::optional<std::wstring> wide = widePath(path);
    if (!wide) {
        SetLastError(ERROR_INVALID_NAME);
        return std::nullopt;
    }
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (GetFileAttributesExW(wide->c_str(), GetFileExInfoStandard, &data) == FALSE) {
        return std::nullopt;
    }
    return data.dwFileAttributes;
}

EntryKind kindOf(DWORD attributes) {
    // A reparse point is a link (or a junction) to be replaced or passed by, never walked into.
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? EntryKind::Other
                                                                : EntryKind::Folder;
    }
    return (attributes & FILE_ATTRIBUTE_DEVICE) != 0 ? EntryKind::Other : EntryKind::File;
}

// FindExInfoBasic leaves out the short names, and the large fetch asks for the folder in few
// calls: together they make a listing of thousands of files cheap. Both came with Windows 7;
// Windows XP and Vista refuse them as an invalid parameter, and are then asked as they can be.
HANDLE startListing(const std::wstring& pattern, WIN32_FIND_DATAW& found) {
    const HANDLE search =
        FileCalls::Calls().findFirstFile(pattern.c_str(), FindExInfoBasic, &found,
                                         FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search != INVALID_HANDLE_VALUE || GetLastError() != ERROR_INVALID_PARAMETER) {
        return search;
    }
    return FileCalls::Calls().findFirstFile(pattern.c_str(), FindExInfoStandard, &found,
                                            FindExSearchNameMatch, nullptr, 0);
}

}  // namespace

std::optional<std::string> ListFolder(const Path& folder,
                                      const std::function<void(const FolderEntry&)>& onEntry) {
    const std::optional<std::wstring> pattern = WidePath((folder / "*").string());
    if (!pattern) {
        return causeOf(ERROR_INVALID_NAME, "no such folder");
    }
    WIN32_FIND_DATAW found{};
    HANDLE search = startListing(*pattern, found);
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND ? std::nullopt
                                             : std::optional(causeOf(error, "no such folder"));
    }
    do {
        const std::wstring_view name = found.cFileName;
        if (name == L"." || name == L"..") {
            continue;
        }
        FolderEntry entry{Utf8FromWide(name), kindOf(found.dwFileAttributes), {}};
        // A link's listed size is the link's own, not its target's.
        if (entry.kind == EntryKind::File &&
            (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
            entry.size =
                (static_cast<std::uint64_t>(found.nFileSizeHigh) << 32U) | found.nFileSizeLow;
        }
        onEntry(entry);
    } while (FindNextFileW(search, &found) != FALSE);
    FindClose(search);
    return std::nullopt;
}

// A name that is gone by the time it is opened, or a folder, holds nothing; any other failure
// is the file's, with its cause (another program holding it without read sharing above all).
FileStart ReadFileStart(const std::string& path, std::size_t limit) {
    const std::optional<std::wstring> widePath = WidePath(path);
    if (!widePath) {
        return {};
    }
    // A tactic file another program holds without read sharing is waited for (RetryWin.h).
    HANDLE file = INVALID_HANDLE_VALUE;
    RetriedWhileHeld(IsSharingConflict, [&] {
        file = CreateFileW(widePath->c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        return file != INVALID_HANDLE_VALUE;
    });
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || IsFolder(path)) {
            return {};
        }
        return {{}, causeOf(error, "no such file")};
    }
    FileStart start;
    if (GetFileType(file) == FILE_TYPE_DISK) {
        std::vector<std::uint8_t> bytes(limit);
        std::size_t done = 0;
        while (done < limit) {
            DWORD count = 0;
            if (ReadFile(file, bytes.data() + done, static_cast<DWORD>(limit - done), &count,
                         nullptr) == FALSE) {
                start.failure = causeOf(GetLastError(), "no such file");
                break;
            }
            if (count == 0) {
                break;
            }
            done += count;
        }
        if (!start.failure) {
            bytes.resize(done);
            start.bytes = std::move(bytes);
        }
    }
    CloseHandle(file);
    return start;
}

bool NameIsTaken(const std::string& path) {
    const std::optional<std::wstring> wide = WidePath(path);
    return wide && GetFileAttributesW(wide->c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsFolder(const std::string& path) {
    const std::optional<DWORD> attributes = attributesOf(path);
    return attributes && (*attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::optional<std::string> WhyNotAFolder(const std::string& folder) {
    const std::optional<DWORD> attributes = attributesOf(folder);
    if (!attributes) {
        return causeOf(GetLastError(), "no such folder");
    }
    if ((*attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return "not a folder";
    }
    // The shortest name the program chooses in a folder, \-1.tac, is 7 more than the folder's
    // path. (The length GetFullPathNameW asks for counts the terminating null as well.)
    constexpr std::size_t kShortestChosenFile = 7;
    if (const std::size_t length = fullPathLength(folder);
        length != 0 && length - 1 + kShortestChosenFile > kMaxGamePathLength) {
        return "its path leaves no room for a tactic file within the " +
               std::to_string(kMaxGamePathLength) + " characters the game can open";
    }
    return std::nullopt;
}

// Measured with a one-character name in the folder, so that the separator is counted as the
// path will hold it (none added behind "C:\\"). The length GetFullPathNameW asks for counts the
// terminating null.
std::size_t FileNameRoom(const Path& folder) {
    const std::size_t length = fullPathLength((folder / "x").string());
    if (length == 0) {
        return SIZE_MAX;
    }
    const std::size_t withoutName = length - 2;
    return withoutName >= kMaxGamePathLength ? 0 : kMaxGamePathLength - withoutName;
}

std::optional<std::string> WhyCannotOpen(const std::string& path) {
    const std::optional<DWORD> attributes = attributesOf(path);
    if (!attributes) {
        return causeOf(GetLastError(), "no such file");
    }
    if ((*attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return "it is a folder";
    }
    const std::optional<std::wstring> wide = WidePath(path);
    const HANDLE file =
        CreateFileW(wide->c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return causeOf(GetLastError(), "no such file");
    }
    const bool disk = GetFileType(file) == FILE_TYPE_DISK;
    CloseHandle(file);
    return disk ? std::nullopt : std::optional<std::string>("not a regular file");
}

std::optional<std::uint64_t> FileSizeOf(const std::string& path) {
    const std::optional<std::wstring> wide = WidePath(path);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!wide || GetFileAttributesExW(wide->c_str(), GetFileExInfoStandard, &data) == FALSE) {
        return std::nullopt;
    }
    return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32U) | data.nFileSizeLow;
}

}  // namespace velloquin
