#include <windows.h>

#include <algorithm>
#include <random>

#include "AtomicFile.h"
#include "WindowsText.h"

namespace {

constexpr DWORD kCodeFailedClose = 1;
constexpr DWORD kCodeInvalidFilename = 3;
constexpr DWORD kCodeAccessDenied = 5;
constexpr DWORD kCodeDiskFull = 101;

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

// A freshly created temporary file beside the destination, removed again unless committed.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::wstring& folder) {
        std::random_device random;
        std::uniform_int_distribution<unsigned> digit(0, 15);
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::wstring name = folder + L".velloquin-";
            for (int i = 0; i < 12; ++i) {
                name += L"0123456789abcdef"[digit(random)];
            }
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
                throwCode(kCodeDiskFull);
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
            throwCode(kCodeFailedClose);
        }
    }

    // Renames the file to destination. Without MOVEFILE_REPLACE_EXISTING the rename fails when
    // the destination exists, checked by the file system at the moment of the move; the error
    // then names the file as the caller asked for it (shownName).
    void commit(const std::wstring& destination, const std::string& shownName,
                ExistingFile existing) {
        DWORD flags = MOVEFILE_WRITE_THROUGH;
        if (existing == ExistingFile::Replace) {
            flags |= MOVEFILE_REPLACE_EXISTING;
        }
        if (MoveFileExW(m_path.c_str(), destination.c_str(), flags) == FALSE) {
            const DWORD error = GetLastError();
            if (existing == ExistingFile::Keep &&
                (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)) {
                throw DestinationExistsError(shownName + " already exists");
            }
            throwCode(error);
        }
        m_committed = true;
    }

private:
    std::wstring m_path;
    HANDLE m_handle = INVALID_HANDLE_VALUE;
    bool m_committed = false;
};

}  // namespace

void WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes,
                         ExistingFile existing) {
    const std::optional<std::wstring> wide = WidePath(path);
    if (!wide || wide->empty()) {
        throwCode(kCodeInvalidFilename);
    }
    const std::wstring fullPath = fullPathOf(*wide);
    if (fullPath.size() > kMaxPathLength) {
        throwCode(kCodeInvalidFilename);
    }
    const std::wstring destination = withoutLengthLimit(fullPath);
    if (existing == ExistingFile::Replace && isReadOnlyFile(destination)) {
        throwCode(kCodeAccessDenied);
    }
    TemporaryFile temporary(destination.substr(0, destination.find_last_of(L'\\') + 1));
    temporary.write(bytes);
    temporary.flushAndClose();
    temporary.commit(destination, path, existing);
}
