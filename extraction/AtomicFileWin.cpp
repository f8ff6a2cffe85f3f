#include <windows.h>

#include <algorithm>
#include <random>

#include "AtomicFile.h"
#include "IoErrorCodes.h"
#include "velloquin/WindowsText.h"

namespace velloquin {

namespace {

// The longest path that programs which are not long-path aware, the game among them, can open:
// MAX_PATH less the terminating zero.
constexpr std::size_t kMaxPathLength = MAX_PATH - 1;

[[noreturn]] void throwCode(DWORD code) {
    throw ExtractionError(IoErrorMessage(static_cast<int>(code)));
}

[[noreturn]] void throwLastError() {
    throwCode(GetLastError());
}

std::wstring fullPathOf(const std::wstring& path) {
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0) {
            throwLastError();
        }
        if (length < full.size()) {
            full.resize(length);
            return full;
        }
        full.resize(length);
    }
}

// The same file under the \\?\ prefix, which lifts the length limit, so that the temporary
// file can be created beside a destination whose path is just within the limit even when its
// own name is longer than the destination's.
std::wstring withoutLengthLimit(const std::wstring& fullPath) {
    if (fullPath.starts_with(LR"(\\?\)") || fullPath.starts_with(LR"(\\.\)")) {
        return fullPath;
    }
    if (fullPath.starts_with(LR"(\\)")) {
        return LR"(\\?\UNC\)" + fullPath.substr(2);
    }
    return LR"(\\?\)" + fullPath;
}

// Read-only files cannot be replaced on Windows. MoveFileExW enforces this on NTFS; the check
// makes the answer the same on every file system (Wine, for one, would rename over the file).
bool isReadOnlyFile(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
           (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::wstring folderOf(const std::wstring& path) {
    return path.substr(0, path.find_last_of(L'\\') + 1);
}

// A name in folder (which ends in a backslash) for a file of our own: ".velloquin-" and twelve
// random hexadecimal digits.
std::wstring uniqueNameIn(const std::wstring& folder) {
    std::random_device random;
    std::uniform_int_distribution<unsigned> digit(0, 15);
    std::wstring name = folder + L".velloquin-";
    for (int i = 0; i < 12; ++i) {
        name += L"0123456789abcdef"[digit(random)];
    }
    return name;
}

bool isFolder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A freshly created temporary file beside the destination, removed again unless committed.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::wstring& folder) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::wstring name = uniqueNameIn(folder);
            // Read and write sharing, as a plain save of the file grants while it is written.
            m_handle = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
            if (m_handle != INVALID_HANDLE_VALUE) {
                m_path = std::move(name);
                return;
            }
            const DWORD error = GetLastError();
            if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
                throwCode(error);
            }
        }
        throwCode(ERROR_FILE_EXISTS);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (m_handle != INVALID_HANDLE_VALUE) {
            CloseHandle(m_handle);
        }
        if (!m_committed) {
            DeleteFileW(m_path.c_str());
        }
    }

    // A write that stores fewer bytes than asked without an error of its own is a full disk;
    // a disk the system finds full fails with the system's code (ERROR_DISK_FULL, 112).
    void write(std::span<const std::uint8_t> bytes) {
        while (!bytes.empty()) {
            const auto asked = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), MAXDWORD));
            DWORD written = 0;
            if (WriteFile(m_handle, bytes.data(), asked, &written, nullptr) == FALSE) {
                throwLastError();
            }
            if (written < asked) {
                throwCode(IoErrorCode::kDiskFull);
            }
            bytes = bytes.subspan(written);
        }
    }

    void flushAndClose() {
        if (FlushFileBuffers(m_handle) == FALSE) {
            throwLastError();
        }
        HANDLE handle = m_handle;
        m_handle = INVALID_HANDLE_VALUE;
        if (CloseHandle(handle) == FALSE) {
            throwCode(IoErrorCode::kFailedClose);
        }
    }

    // Gives the file the destination's name. A new file is moved there with MoveFileExW, which
    // fails when the destination exists, checked by the file system at the moment of the move;
    // the error then names the file as the caller asked for it (shownName).
    void commit(const std::wstring& destination, const std::string& shownName,
                ExistingFile existing) {
        if (MoveFileExW(m_path.c_str(), destination.c_str(), MOVEFILE_WRITE_THROUGH) != FALSE) {
            m_committed = true;
            return;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) {
            throwCode(error);
        }
        if (existing == ExistingFile::Keep) {
            throw DestinationExistsError(shownName + " already exists");
        }
        replace(destination);
    }

private:
    // ReplaceFileW, unlike MoveFileExW, gives the new file the old one's attributes, security
    // and alternate streams. The old file goes to a backup name first, from which it is put
    // back when the new file cannot take its place, and which is removed once it has.
    void replace(const std::wstring& destination) {
        carryAttributesOf(destination);
        const std::wstring backup = uniqueNameIn(folderOf(destination));
        if (ReplaceFileW(destination.c_str(), m_path.c_str(), backup.c_str(),
                         REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != FALSE) {
            m_committed = true;
            DeleteFileW(backup.c_str());
            return;
        }
        const DWORD error = GetLastError();
        // ERROR_UNABLE_TO_MOVE_REPLACEMENT_2: the old file is under the backup name and the new
        // one is still the temporary file. Any other failure (ERROR_UNABLE_TO_MOVE_REPLACEMENT,
        // ERROR_UNABLE_TO_REMOVE_REPLACED...) left the old file under its own name.
        if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
            MoveFileExW(backup.c_str(), destination.c_str(), MOVEFILE_WRITE_THROUGH);
        }
        throwCode(error);
    }

    // ReplaceFileW merges these itself on Windows; set beforehand as well, they are kept where
    // it does not (Wine).
    void carryAttributesOf(const std::wstring& destination) {
        constexpr DWORD kCarried = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                   FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
        const DWORD attributes = GetFileAttributesW(destination.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & kCarried) != 0) {
            SetFileAttributesW(m_path.c_str(), attributes & kCarried);
        }
    }

    std::wstring m_path;
    HANDLE m_handle = INVALID_HANDLE_VALUE;
    bool m_committed = false;
};

}  // namespace

void WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes,
                         ExistingFile existing) {
    const std::optional<std::wstring> wide = WidePath(path);
    if (!wide || wide->empty()) {
        throwCode(IoErrorCode::kInvalidFilename);
    }
    const std::wstring fullPath = fullPathOf(*wide);
    if (fullPath.size() > kMaxPathLength) {
        throwCode(IoErrorCode::kInvalidFilename);
    }
    const std::wstring destination = withoutLengthLimit(fullPath);
    // A folder is never replaced, with ExistingFile::Keep or without: one message for both.
    if (isFolder(destination) ||
        (existing == ExistingFile::Replace && isReadOnlyFile(destination))) {
        throwCode(IoErrorCode::kAccessDenied);
    }
    TemporaryFile temporary(folderOf(destination));
    temporary.write(bytes);
    temporary.flushAndClose();
    temporary.commit(destination, path, existing);
}

}  // namespace velloquin
