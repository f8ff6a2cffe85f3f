#include <windows.h>
// After windows.h, which they need.
#include <aclapi.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "AtomicFile.h"
#include "FileCallsWin.h"
#include "IoErrorCodes.h"
#include "RetryWin.h"
#include "velloquin/Path.h"
#include "velloquin/WideText.h"

namespace velloquin {

namespace {

using FileCalls::Calls;

// Fails with one of the writer's own codes.
[[noreturn]] void throwCode(DWORD code) {
    throw ExtractionError(IoErrorMessage(static_cast<int>(code)));
}

// Fails with an error the system reported.
[[noreturn]] void throwSystemError(DWORD error) {
    throw ExtractionError(SystemErrorMessage(static_cast<int>(error)));
}

[[noreturn]] void throwLastError() {
    throwSystemError(GetLastError());
}

// A file held without delete sharing cannot be renamed or removed: the save sees that as access
// denied too.
bool isHeldByAnother(DWORD error) {
    return IsSharingConflict(error) || error == ERROR_ACCESS_DENIED;
}

// See RetryWin.h.
template <typename Attempt>
bool retried(Attempt attempt) {
    return RetriedWhileHeld(isHeldByAnother, attempt);
}

// An open file, closed when it goes.
class Handle {
public:
    explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : m_handle(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { close(); }

    [[nodiscard]] HANDLE get() const { return m_handle; }
    [[nodiscard]] bool isOpen() const { return m_handle != INVALID_HANDLE_VALUE; }
    void reset(HANDLE handle) {
        close();
        m_handle = handle;
    }
    // Closes the file; false (with GetLastError() set) when the system reports a failure.
    bool close() {
        if (!isOpen()) {
            return true;
        }
        HANDLE handle = m_handle;
        m_handle = INVALID_HANDLE_VALUE;
        return Calls().closeHandle(handle) != FALSE;
    }

private:
    HANDLE m_handle;
};

// Opens an existing file, waiting out other programs' short-lived handles; an invalid handle,
// with GetLastError() set, when it cannot.
HANDLE openExisting(const std::wstring& path, DWORD access, DWORD sharing, DWORD flags = 0) {
    HANDLE handle = INVALID_HANDLE_VALUE;
    retried([&] {
        handle = Calls().createFile(path.c_str(), access, sharing, nullptr, OPEN_EXISTING,
                                    flags | FILE_ATTRIBUTE_NORMAL, nullptr);
        return handle != INVALID_HANDLE_VALUE;
    });
    return handle;
}

// Whether the file at path starts as the caller judged it before the save (or no judgement was
// given): another program's save may have put a file of its own under the name meanwhile.
bool startsAsJudged(const std::wstring& path, const JudgedContent* judged) {
    if (judged == nullptr) {
        return true;
    }
    const HANDLE file =
        openExisting(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     FILE_FLAG_OPEN_REPARSE_POINT);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    std::vector<std::uint8_t> start(judged->limit);
    std::size_t done = 0;
    DWORD count = 0;
    while (done < start.size() &&
           Calls().readFile(file, start.data() + done, static_cast<DWORD>(start.size() - done),
                            &count, nullptr) != FALSE &&
           count > 0) {
        done += count;
    }
    Calls().closeHandle(file);
    start.resize(done);
    return start == judged->start;
}

[[noreturn]] void throwChanged(const std::string& path) {
    throw DestinationExistsError(path + " changed while the save ran");
}

// Where the old file is written over or replaced by its name alone, it is compared with what the
// caller judged just before: nothing moves it aside first.
void refuseUnlessAsJudged(const std::wstring& destination, const JudgedContent* judged,
                          const std::string& path) {
    if (!startsAsJudged(destination, judged)) {
        throwChanged(path);
    }
}

// Marks the file to disappear when its last handle closes, or clears that mark.
bool setDeletedOnClose(HANDLE file, bool deleted) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = deleted ? TRUE : FALSE;
    return Calls().setFileInformation(file, FileDispositionInfo, &disposition,
                                      sizeof(disposition)) != FALSE;
}

// Gives the open file another name in the same volume, never replacing a file of that name
// (ERROR_ALREADY_EXISTS then) unless replacing.
bool renameOpenFile(HANDLE file, const std::wstring& name, bool replacing = false) {
    const std::size_t nameBytes = name.size() * sizeof(wchar_t);
    std::vector<std::byte> buffer(offsetof(FILE_RENAME_INFO, FileName) + nameBytes +
                                  sizeof(wchar_t));
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = replacing ? TRUE : FALSE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(nameBytes);
    std::copy(name.begin(), name.end(), rename->FileName);
    return Calls().setFileInformation(file, FileRenameInfo, rename,
                                      static_cast<DWORD>(buffer.size())) != FALSE;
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

std::wstring folderOf(const std::wstring& path) {
    return path.substr(0, path.find_last_of(L'\\') + 1);
}

// The path the system gives an open file or folder, or nothing where it cannot tell (Windows XP
// never can).
std::optional<std::wstring> finalPathOf(HANDLE handle) {
    if (Calls().getFinalPathName == nullptr) {
        return std::nullopt;
    }
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            Calls().getFinalPathName(handle, path.data(), static_cast<DWORD>(path.size()),
                                     FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) {
            return std::nullopt;
        }
        const bool fits = length < path.size();
        path.resize(length);
        if (fits) {
            return path;
        }
    }
}

// Whether old, opened to be replaced, is the file under destination's name itself rather than
// another file the name leads to. On Windows it always is, a link included, since old is opened
// without following a link. Wine shows a link of the Linux side as a plain file and follows it
// whatever the flags say, so there old is the link's target, elsewhere: moving it aside and
// deleting it would lose it. The two are told apart by the paths the system gives old and the
// destination's folder; where it gives none, old is taken for the file named.
bool isTheFileNamed(HANDLE old, const std::wstring& destination) {
    // Opened once, without the pauses for other programs' handles: a folder is opened for its
    // attributes whoever holds it.
    const Handle folder(Calls().createFile(folderOf(destination).c_str(), FILE_READ_ATTRIBUTES,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                           nullptr));
    const std::optional<std::wstring> oldPath = finalPathOf(old);
    const std::optional<std::wstring> folderPath =
        folder.isOpen() ? finalPathOf(folder.get()) : std::nullopt;
    if (!oldPath || !folderPath) {
        return true;
    }
    std::wstring named = *folderPath;
    if (!named.empty() && named.back() != L'\\') {
        named += L'\\';
    }
    named += destination.substr(folderOf(destination).size());
    return Calls().compareStringOrdinal == nullptr ||
           Calls().compareStringOrdinal(oldPath->c_str(), static_cast<int>(oldPath->size()),
                                        named.c_str(), static_cast<int>(named.size()),
                                        TRUE) == CSTR_EQUAL;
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

enum class Kind { Missing, File, ReadOnlyFile, Folder };

Kind kindOf(const std::wstring& path) {
    const DWORD attributes = Calls().getFileAttributes(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return Kind::Missing;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return Kind::Folder;
    }
    return (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? Kind::ReadOnlyFile : Kind::File;
}

void writeAll(HANDLE file, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const auto asked = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), MAXDWORD));
        DWORD written = 0;
        if (Calls().writeFile(file, bytes.data(), asked, &written, nullptr) == FALSE) {
            throwLastError();
        }
        // Fewer bytes than asked without an error of its own is a full disk; a disk the system
        // finds full fails with the system's code (ERROR_DISK_FULL, 112).
        if (written < asked) {
            throwCode(IoErrorCode::kDiskFull);
        }
        bytes = bytes.subspan(written);
    }
}

bool setEndAt(HANDLE file, std::uint64_t size) {
    LARGE_INTEGER position{};
    position.QuadPart = static_cast<LONGLONG>(size);
    return Calls().setFilePointer(file, position, nullptr, FILE_BEGIN) != FALSE &&
           Calls().setEndOfFile(file) != FALSE;
}

// The one save that is not atomic: the bytes go over the old file's own. It runs only once they
// are all at hand, and the file is first grown to their size, so that a full disk fails before
// anything of the old content is overwritten (and the file is cut back to its old size).
void writeInPlace(HANDLE file, std::span<const std::uint8_t> bytes) {
    FILE_STANDARD_INFO standard{};
    if (Calls().getFileInformation(file, FileStandardInfo, &standard, sizeof(standard)) == FALSE) {
        throwLastError();
    }
    const auto oldSize = static_cast<std::uint64_t>(standard.EndOfFile.QuadPart);
    if (bytes.size() > oldSize && !setEndAt(file, bytes.size())) {
        const DWORD error = GetLastError();
        setEndAt(file, oldSize);
        throwSystemError(error);
    }
    LARGE_INTEGER start{};
    if (Calls().setFilePointer(file, start, nullptr, FILE_BEGIN) == FALSE) {
        throwLastError();
    }
    writeAll(file, bytes);
    if (!setEndAt(file, bytes.size()) || Calls().flushFileBuffers(file) == FALSE) {
        throwLastError();
    }
}

// The file being written, beside the destination. It is marked from its creation to disappear
// when its handle closes, so that a failed save, or a process that ends during the save, leaves
// nothing behind, whoever else opened it meanwhile; the mark is cleared only as the file takes
// the destination's name through that same handle. Held with delete access and without delete
// sharing until then, it cannot be opened by scanners that do not grant delete sharing either.
class TemporaryFile {
public:
    TemporaryFile() = default;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (m_file.isOpen() && !m_committed) {
            setDeletedOnClose(m_file.get(), true);
        }
    }

    // ERROR_SUCCESS, or the system's code when the file cannot be made.
    DWORD create(const std::wstring& folder) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::wstring name = uniqueNameIn(folder);
            // Read and write sharing, as a plain save of the file grants while it is written.
            m_file.reset(Calls().createFile(name.c_str(),
                                            GENERIC_READ | GENERIC_WRITE | DELETE | WRITE_DAC,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_NEW,
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
            if (m_file.isOpen()) {
                return setDeletedOnClose(m_file.get(), true) ? ERROR_SUCCESS : discard();
            }
            const DWORD error = GetLastError();
            if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
                return error;
            }
        }
        return ERROR_FILE_EXISTS;
    }

    void write(std::span<const std::uint8_t> bytes) { writeAll(m_file.get(), bytes); }

    void flush() {
        if (Calls().flushFileBuffers(m_file.get()) == FALSE) {
            throwLastError();
        }
    }

    // Gives the file the destination's name where that name is free; false when a file has it.
    bool commitAsNew(const std::wstring& destination) {
        if (!setDeletedOnClose(m_file.get(), false)) {
            throwLastError();
        }
        if (retried([&] { return renameOpenFile(m_file.get(), destination); })) {
            m_committed = true;
            closeCommitted();
            return true;
        }
        const DWORD error = GetLastError();
        setDeletedOnClose(m_file.get(), true);
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) {
            throwSystemError(error);
        }
        return false;
    }

    // Puts the new file under destination's name in place of whatever the name holds, by the
    // name alone: for a link whose target must stay as it is.
    void replaceName(const std::wstring& destination) {
        if (!setDeletedOnClose(m_file.get(), false) ||
            !retried([&] { return renameOpenFile(m_file.get(), destination, true); })) {
            const DWORD error = GetLastError();
            setDeletedOnClose(m_file.get(), true);
            throwSystemError(error);
        }
        m_committed = true;
        closeCommitted();
    }

    // Puts the file in the place of the old one (open with delete access), which first moves to
    // a name of our own and, once the new file has the destination's name, is marked to
    // disappear with its last handle. The new file takes over the old one's attributes, creation
    // time and access control list, as a replaced file keeps them on Windows.
    // The new file's mark is cleared before the old one moves aside, so that the instant in
    // which neither is under the destination's name is one call long; on a failure from there
    // on the destructor marks it again.
    // The old file is compared with what the caller judged once it is under the backup name,
    // where no other program's save looks for it, and moved back when it differs.
    void replace(HANDLE old, const std::wstring& destination, const JudgedContent* judged,
                 const std::string& path) {
        refuseUnlessReplaceable(old);
        carryOver(old);
        if (!setDeletedOnClose(m_file.get(), false)) {
            throwLastError();
        }
        const std::wstring backup = uniqueNameIn(folderOf(destination));
        if (!retried([&] { return renameOpenFile(old, backup); })) {
            throwLastError();
        }
        if (!startsAsJudged(backup, judged)) {
            retried([&] { return renameOpenFile(old, destination); });
            throwChanged(path);
        }
        if (!retried([&] { return renameOpenFile(m_file.get(), destination); })) {
            const DWORD error = GetLastError();
            retried([&] { return renameOpenFile(old, destination); });
            throwSystemError(error);
        }
        m_committed = true;
        setDeletedOnClose(old, true);
        closeCommitted();
    }

private:
    DWORD discard() {
        const DWORD error = GetLastError();
        m_file.close();
        return error;
    }

    void closeCommitted() {
        if (!m_file.close()) {
            throwCode(IoErrorCode::kFailedClose);
        }
    }

    // The file at the name now, which may have come since the save began: it is checked through
    // the handle the replacement goes through, so that the file replaced is the one checked.
    static void refuseUnlessReplaceable(HANDLE old) {
        FILE_BASIC_INFO info{};
        if (Calls().getFileInformation(old, FileBasicInfo, &info, sizeof(info)) == FALSE) {
            throwLastError();
        }
        if ((info.FileAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
            throwCode(IoErrorCode::kAccessDenied);
        }
    }

    void carryOver(HANDLE old) {
        carryBasicInformation(old);
        carryAccessControl(old);
    }

    // Creation time and the attributes a user sets (hidden, system, archive, not indexed).
    void carryBasicInformation(HANDLE old) {
        constexpr DWORD kCarried = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                   FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
        FILE_BASIC_INFO oldInfo{};
        if (Calls().getFileInformation(old, FileBasicInfo, &oldInfo, sizeof(oldInfo)) == FALSE) {
            throwLastError();
        }
        FILE_BASIC_INFO newInfo{};  // zero: left as it is
        newInfo.CreationTime = oldInfo.CreationTime;
        newInfo.FileAttributes = oldInfo.FileAttributes & kCarried;
        if (Calls().setFileInformation(m_file.get(), FileBasicInfo, &newInfo, sizeof(newInfo)) ==
                FALSE &&
            !cannotHold(GetLastError())) {
            throwLastError();
        }
    }

    // Errors of a file system that cannot hold what is carried over (FAT through a FUSE driver
    // under Wine answers "general failure"): that is left out and the save goes on, as on Linux.
    static bool cannotHold(DWORD error) {
        return error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_PARAMETER ||
               error == ERROR_INVALID_FUNCTION || error == ERROR_GEN_FAILURE;
    }

    // The old file's own access control list, inherited or protected as it was. A file system
    // that keeps none (FAT) reports none and the step is skipped; one the new file cannot take
    // fails the save rather than leave the file more open than the user made it.
    void carryAccessControl(HANDLE old) {
        PACL acl = nullptr;
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (Calls().getSecurityInfo(old, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                    nullptr, &acl, nullptr, &descriptor) != ERROR_SUCCESS) {
            return;
        }
        SECURITY_DESCRIPTOR_CONTROL control = 0;
        DWORD revision = 0;
        GetSecurityDescriptorControl(descriptor, &control, &revision);
        const DWORD inheritance = (control & SE_DACL_PROTECTED) != 0
                                      ? PROTECTED_DACL_SECURITY_INFORMATION
                                      : UNPROTECTED_DACL_SECURITY_INFORMATION;
        const DWORD error = acl == nullptr
                                ? ERROR_SUCCESS
                                : Calls().setSecurityInfo(m_file.get(), SE_FILE_OBJECT,
                                                          DACL_SECURITY_INFORMATION | inheritance,
                                                          nullptr, nullptr, acl, nullptr);
        LocalFree(descriptor);
        if (error != ERROR_SUCCESS) {
            throwSystemError(error);
        }
    }

    Handle m_file;
    bool m_committed = false;
};

// The destination, opened to be replaced: with delete access, granting every sharing so that
// programs holding it with delete sharing are no obstacle. A symbolic link is opened itself, and
// is replaced rather than written through.
HANDLE openForReplacing(const std::wstring& destination) {
    return openExisting(destination, DELETE | READ_CONTROL | FILE_READ_ATTRIBUTES,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        FILE_FLAG_OPEN_REPARSE_POINT);
}

// Writes the bytes over the existing destination, the way a plain save of it would (after the
// new content is complete): for a folder that lets the caller change the file but not create
// files in it, and for a file another program holds open with read and write sharing but not
// delete sharing, which no rename can replace.
// The file is opened as such a save opens it, granting others read and write sharing; where the
// pauses for other programs were spent already, it is tried once (waitForOthers false).
void writeOverExisting(const std::wstring& destination, std::span<const std::uint8_t> bytes,
                       DWORD errorIfNot, bool waitForOthers) {
    constexpr DWORD kAccess = GENERIC_READ | GENERIC_WRITE;
    constexpr DWORD kSharing = FILE_SHARE_READ | FILE_SHARE_WRITE;
    Handle file(waitForOthers ? openExisting(destination, kAccess, kSharing)
                              : Calls().createFile(destination.c_str(), kAccess, kSharing, nullptr,
                                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.isOpen()) {
        throwSystemError(errorIfNot);
    }
    writeInPlace(file.get(), bytes);
    if (!file.close()) {
        throwCode(IoErrorCode::kFailedClose);
    }
}

}  // namespace

void WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes,
                         ExistingFile existing, const JudgedContent* judged) {
    const std::optional<std::wstring> wide = WidePath(path);
    if (!wide || wide->empty()) {
        throwCode(IoErrorCode::kInvalidFilename);
    }
    const std::wstring fullPath = fullPathOf(*wide);
    if (fullPath.size() > kMaxGamePathLength) {
        throw ExtractionError(IoErrorMessage(IoErrorCode::kInvalidFilename) +
                              "; the path is longer than the " +
                              std::to_string(kMaxGamePathLength) + " characters the game can open");
    }
    const std::wstring destination = withoutLengthLimit(fullPath);
    // A folder is never replaced, with ExistingFile::Keep or without: one message for both.
    // Read-only files cannot be replaced on Windows; the check makes the answer the same on
    // every file system (Wine, for one, would rename over the file).
    const Kind kind = kindOf(destination);
    if (kind == Kind::Folder || (existing == ExistingFile::Replace && kind == Kind::ReadOnlyFile)) {
        throwCode(IoErrorCode::kAccessDenied);
    }
    // Refused before anything is made, as on POSIX systems: in a folder where the caller may
    // not create files, making the temporary file would fail first and say less.
    if (existing == ExistingFile::Keep && kind != Kind::Missing) {
        throw DestinationExistsError(path + " already exists");
    }
    TemporaryFile temporary;
    if (const DWORD error = temporary.create(folderOf(destination)); error != ERROR_SUCCESS) {
        if (error == ERROR_ACCESS_DENIED && existing == ExistingFile::Replace &&
            kind == Kind::File) {
            refuseUnlessAsJudged(destination, judged, path);
            writeOverExisting(destination, bytes, error, true);
            return;
        }
        throwSystemError(error);
    }
    temporary.write(bytes);
    temporary.flush();
    if (temporary.commitAsNew(destination)) {
        return;
    }
    if (existing == ExistingFile::Keep) {
        throw DestinationExistsError(path + " already exists");
    }
    Handle old(openForReplacing(destination));
    if (!old.isOpen()) {
        const DWORD error = GetLastError();
        if (error != ERROR_SHARING_VIOLATION) {
            throwSystemError(error);
        }
        refuseUnlessAsJudged(destination, judged, path);
        writeOverExisting(destination, bytes, error, false);
        return;
    }
    if (!isTheFileNamed(old.get(), destination)) {
        // Wine counts the target as open under the link's name too, and refuses to replace it.
        old.close();
        refuseUnlessAsJudged(destination, judged, path);
        temporary.replaceName(destination);
        return;
    }
    temporary.replace(old.get(), destination, judged, path);
}

}  // namespace velloquin
