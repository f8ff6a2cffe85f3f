#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <optional>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

#include "AtomicFile.h"
#include "FileCalls.h"
#include "IoErrorCodes.h"
#include "WindowsAttributes.h"
#include "velloquin/ErrorText.h"
#include "velloquin/Path.h"
#include "velloquin/TerminationSignals.h"

namespace velloquin {

namespace {

using FileCalls::Calls;

constexpr int kMaxSymbolicLinks = 40;
constexpr const char* kTemporaryPrefix = ".velloquin-";
// How often a save starts again when another program takes the destination's name meanwhile.
constexpr int kSaveAttempts = 5;

// How the folders on the way to the destination are opened: for looking up names in them only,
// which needs search permission alone, as the kernel's own walk of a path does.
#if defined(O_PATH)
constexpr int kSearchOnly = O_PATH;
#elif defined(O_SEARCH)
constexpr int kSearchOnly = O_SEARCH;
#else
constexpr int kSearchOnly = O_RDONLY;
#endif

[[noreturn]] void throwErrno(int error) {
    throw ExtractionError(SystemErrorMessage(error));
}

// Holds back the signals that ask a program to end (Ctrl+C, kill, a closed terminal) while a
// save runs, so that they take effect only once the save has finished or been undone.
class TerminationSignalsDeferred {
public:
    TerminationSignalsDeferred() {
        const sigset_t deferred = TerminationSignalSet();
        Calls().pthread_sigmask(SIG_BLOCK, &deferred, &m_previous);
    }
    TerminationSignalsDeferred(const TerminationSignalsDeferred&) = delete;
    TerminationSignalsDeferred& operator=(const TerminationSignalsDeferred&) = delete;
    ~TerminationSignalsDeferred() { Calls().pthread_sigmask(SIG_SETMASK, &m_previous, nullptr); }

private:
    sigset_t m_previous{};
};

// An open file descriptor, closed when it goes out of scope.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : m_fd(fd) {}
    Descriptor(Descriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (m_fd >= 0) {
            Calls().close(m_fd);
        }
    }

    [[nodiscard]] int get() const { return m_fd; }
    [[nodiscard]] bool valid() const { return m_fd >= 0; }

    // Closes now, reporting what close reports: on some file systems (NFS, FUSE) that is
    // where a failed write-back shows.
    void closeChecked() {
        if (Calls().close(std::exchange(m_fd, -1)) != 0) {
            throw ExtractionError(IoErrorMessage(IoErrorCode::kFailedClose));
        }
    }

private:
    int m_fd = -1;
};

// A name inside a folder that is held open: whatever happens to the folder's path (a rename,
// a link swapped in above it), every step of the save works in the folder first opened.
struct Place {
    Descriptor folder;
    std::string name;
};

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether now is the file that was checked before the save as it was then: the same file, with
// no second name and no other mode or owner given it meanwhile (a link made or a chmod 444 while
// the new file was flushed). Anything else is put back, and the next attempt checks it afresh.
// Where the file system numbers names rather than files (sshfs), a file's other name has another
// number: the file is then told by what else was checked, its size and the time its content last
// changed, so that a file put in its place (as another program's save puts one) is still refused.
bool stillAsChecked(const struct stat& now, const struct stat& checked, bool numbersNames = false) {
    const bool sameFileAsFarAsCanBeTold = numbersNames ? now.st_dev == checked.st_dev &&
                                                             now.st_size == checked.st_size &&
                                                             now.st_mtime == checked.st_mtime
                                                       : sameFile(now, checked);
    return sameFileAsFarAsCanBeTold && now.st_nlink == checked.st_nlink &&
           now.st_mode == checked.st_mode && now.st_uid == checked.st_uid &&
           now.st_gid == checked.st_gid;
}

// Whether the file name in folder starts as the caller judged it before the save (or no judgement
// was given): the file another program's save put under the name meanwhile is not the one
// judged, even when it passes every identity check the save made of it.
bool startsAsJudged(int folder, const std::string& name, const JudgedContent* judged) {
    if (judged == nullptr) {
        return true;
    }
    const int fd =
        Calls().openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    std::vector<std::uint8_t> start(judged->limit);
    std::size_t done = 0;
    while (done < start.size()) {
        const ssize_t count = Calls().read(fd, start.data() + done, start.size() - done);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            break;
        }
        done += static_cast<std::size_t>(count);
    }
    Calls().close(fd);
    start.resize(done);
    return start == judged->start;
}

[[noreturn]] void throwChanged(const std::string& path) {
    throw DestinationExistsError(path + " changed while the save ran");
}

// The kernel's own rule for links in sticky world-writable folders (fs.protected_symlinks),
// applied whatever that setting says: such a link is followed only when it belongs to the
// folder's owner or to the caller, so a link planted there by another user leads nowhere.
bool mayFollow(int folder, const struct stat& linkStatus) {
    struct stat status {};
    if (Calls().fstat(folder, &status) != 0) {
        throwErrno(errno);
    }
    const bool shared = (status.st_mode & S_ISVTX) != 0 && (status.st_mode & S_IWOTH) != 0;
    return !shared || linkStatus.st_uid == status.st_uid || linkStatus.st_uid == Calls().geteuid();
}

std::string linkTargetText(int folder, const std::string& name, const struct stat& linkStatus) {
    // Some file systems give a link's size as 0; PATH_MAX holds any target the kernel follows.
    std::vector<char> target(
        std::max(static_cast<std::size_t>(linkStatus.st_size), std::size_t{PATH_MAX}) + 1);
    const ssize_t length = Calls().readlinkat(folder, name.c_str(), target.data(), target.size());
    if (length < 0 || static_cast<std::size_t>(length) >= target.size()) {
        throwErrno(length < 0 ? errno : ENAMETOOLONG);
    }
    return {target.data(), static_cast<std::size_t>(length)};
}

void appendComponents(std::deque<std::string>& components, const std::string& path, bool front) {
    std::deque<std::string> parts;
    for (std::size_t at = 0; at <= path.size();) {
        const std::size_t slash = std::min(path.find('/', at), path.size());
        if (slash > at) {
            parts.push_back(path.substr(at, slash - at));
        }
        at = slash + 1;
    }
    components.insert(front ? components.begin() : components.end(), parts.begin(), parts.end());
}

// Opens a folder one component at a time, following each link in it only where the kernel's
// rule for shared folders would (see mayFollow): a link another user planted anywhere on the
// path, not only in its last component, leads nowhere.
class FolderWalk {
public:
    FolderWalk(int at, const std::string& path) : m_linksLeft(kMaxSymbolicLinks) {
        m_folder =
            openFolder(path.starts_with('/') ? AT_FDCWD : at, path.starts_with('/') ? "/" : ".");
        appendComponents(m_components, path, false);
    }

    // Walks to the path's end: the folder there, open for reading, as the save flushes it and asks
    // for its flags. A folder the caller may write but not read (a drop box, 0733) is saved into
    // as a plain create would: through the descriptor for looking names up, which every step
    // takes but those two, which then tell nothing.
    Descriptor walk() {
        while (!m_components.empty()) {
            const std::string component = std::move(m_components.front());
            m_components.pop_front();
            if (component != ".") {
                step(component);
            }
        }
        const int readable =
            Calls().openat(m_folder.get(), ".", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (readable >= 0) {
            return Descriptor(readable);
        }
        if (errno != EACCES) {
            throwErrno(errno);
        }
        return std::move(m_folder);
    }

private:
    static Descriptor openFolder(int at, const std::string& name, int access = kSearchOnly) {
        const int fd =
            Calls().openat(at, name.c_str(), access | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            throwErrno(errno);
        }
        return Descriptor(fd);
    }

    void step(const std::string& component) {
        struct stat status {};
        if (Calls().fstatat(m_folder.get(), component.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            throwErrno(errno);
        }
        if (!S_ISLNK(status.st_mode)) {
            m_folder = openFolder(m_folder.get(), component);
            return;
        }
        if (!mayFollow(m_folder.get(), status)) {
            throwErrno(EACCES);
        }
        if (--m_linksLeft < 0) {
            throwErrno(ELOOP);
        }
        const std::string target = linkTargetText(m_folder.get(), component, status);
        if (target.starts_with('/')) {
            m_folder = openFolder(AT_FDCWD, "/");
        }
        appendComponents(m_components, target, true);
    }

    Descriptor m_folder;
    std::deque<std::string> m_components;
    int m_linksLeft;
};

// Splits a path into its folder, opened relative to at, and its last component.
Place placeOf(int at, const std::string& path) {
    const std::size_t start = FileNameStart(path);
    Place place{FolderWalk(at, OpenablePath(path.substr(0, start))).walk(), path.substr(start)};
    if (place.name.empty()) {
        throwErrno(EISDIR);
    }
    return place;
}

std::optional<struct stat> statOf(const Place& place) {
    struct stat status {};
    if (Calls().fstatat(place.folder.get(), place.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) ==
        0) {
        return status;
    }
    if (errno == ENOENT) {
        return std::nullopt;
    }
    throwErrno(errno);
}

// The name with its ASCII letters in the other case; empty for a name without letters.
std::string withCaseSwapped(const std::string& name) {
    std::string swapped = name;
    bool letters = false;
    for (char& c : swapped) {
        if (AsciiLower(c) != c) {
            c = AsciiLower(c);
            letters = true;
        } else if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
            letters = true;
        }
    }
    return letters ? swapped : std::string();
}

// The spelling under which the folder lists the file at place: on a file system whose names
// ignore case (exFAT, FAT) "Derby-1.tac" finds the file listed as "derby-1.tac". The kernel keeps
// each spelling looked up as a name of its own, so a file renamed over the spelling typed would
// leave the listed one serving the old file for a while; the file is replaced under the listed
// one, which also keeps the spelling the player sees. Where names keep their case (the swapped
// spelling finds nothing), or the folder cannot be listed (a drop box), the name stays as it is.
std::string listedSpellingOf(const Place& place) {
    const std::string swapped = withCaseSwapped(place.name);
    struct stat status {};
    if (swapped.empty() ||
        Calls().fstatat(place.folder.get(), swapped.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        return place.name;
    }
    const int fd =
        Calls().openat(place.folder.get(), ".", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    DIR* listing = fd < 0 ? nullptr : Calls().fdopendir(fd);
    if (listing == nullptr) {
        if (fd >= 0) {
            Calls().close(fd);
        }
        return place.name;
    }
    std::vector<std::string> spellings;
    while (const dirent* entry = Calls().readdir(listing)) {
        if (EqualsIgnoringAsciiCase(entry->d_name, place.name)) {
            spellings.emplace_back(entry->d_name);
        }
    }
    Calls().closedir(listing);
    const bool listedAsTyped =
        std::find(spellings.begin(), spellings.end(), place.name) != spellings.end();
    return spellings.size() == 1 && !listedAsTyped ? spellings.front() : place.name;
}

Place linkTarget(const Place& link, const struct stat& linkStatus) {
    return placeOf(link.folder.get(), linkTargetText(link.folder.get(), link.name, linkStatus));
}

// Where a save to path lands, and what is there now. Links in the last component are
// followed only when replacing is allowed and only as the kernel would follow them; with
// ExistingFile::Keep any name at all, a dangling link included, is an existing file.
struct Destination {
    Place place;
    std::optional<struct stat> status;
    const JudgedContent* judged = nullptr;  // what the caller judged the old file to hold
};

Destination destinationOf(const std::string& path, ExistingFile existing) {
    Destination destination{placeOf(AT_FDCWD, path), std::nullopt};
    for (int depth = 0; depth <= kMaxSymbolicLinks; ++depth) {
        destination.status = statOf(destination.place);
        if (destination.status && S_ISREG(destination.status->st_mode) &&
            existing == ExistingFile::Replace) {
            std::string listed = listedSpellingOf(destination.place);
            if (listed != destination.place.name) {
                destination.place.name = std::move(listed);
                destination.status = statOf(destination.place);
            }
        }
        if (!destination.status || !S_ISLNK(destination.status->st_mode) ||
            existing == ExistingFile::Keep) {
            return destination;
        }
        if (!mayFollow(destination.place.folder.get(), *destination.status)) {
            throwErrno(EACCES);
        }
        destination.place = linkTarget(destination.place, *destination.status);
    }
    throwErrno(ELOOP);
}

void writeAll(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t count = Calls().write(fd, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            throwErrno(errno);
        }
        if (count == 0) {
            throw ExtractionError(IoErrorMessage(IoErrorCode::kDiskFull));
        }
        bytes = bytes.subspan(static_cast<std::size_t>(count));
    }
}

void syncFile(int fd) {
    if (Calls().fsync(fd) != 0) {
        throwErrno(errno);
    }
}

// Errors of a file system that cannot hold some of a file's metadata (FAT through FUSE, many
// network mounts): copying that metadata is then given up, as cp gives it up, and the save
// goes on.
bool metadataNotHeldHere(int error) {
    return error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP || error == EPERM;
}

// The names of a file's extended attributes that a replacement takes over. Security labels
// and file capabilities (security.*) are left to the system's policy: carried over by root
// they would, like a setuid bit, grant more than the file had from its new owner.
std::vector<std::string> carriedAttributeNames(int fd) {
    std::vector<char> list(256);
    for (;;) {
        const ssize_t size = Calls().listAttributes(fd, list.data(), list.size());
        if (size >= 0) {
            list.resize(static_cast<std::size_t>(size));
            break;
        }
        if (metadataNotHeldHere(errno)) {
            return {};
        }
        if (errno != ERANGE) {
            throwErrno(errno);
        }
        list.resize(list.size() * 4);
    }
    std::vector<std::string> names;
    for (std::size_t at = 0; at < list.size();) {
        std::string name(list.data() + at);
        at += name.size() + 1;
        if (!name.starts_with("security.")) {
            names.push_back(std::move(name));
        }
    }
    return names;
}

// The attribute's value; nothing where the file system will not hand it over.
std::optional<std::vector<char>> attributeValue(int fd, const std::string& name) {
    std::vector<char> value(256);
    for (;;) {
        const ssize_t size = Calls().getAttribute(fd, name.c_str(), value.data(), value.size());
        if (size >= 0) {
            value.resize(static_cast<std::size_t>(size));
            return value;
        }
        if (metadataNotHeldHere(errno)) {
            return std::nullopt;
        }
        if (errno != ERANGE) {
            throwErrno(errno);
        }
        value.resize(value.size() * 4);
    }
}

void checkMetadataCall(int result) {
    if (result != 0 && !metadataNotHeldHere(errno)) {
        throwErrno(errno);
    }
}

// Whether the file name in folder has the Windows read-only attribute, looked at as the last
// check before it is replaced, with its mode and owner: given it during the save, it stays.
bool nameHasWindowsReadOnlyAttribute(int folder, const std::string& name) {
    int fd = -1;
    for (const int access : {O_RDONLY, O_WRONLY}) {
        fd = Calls().openat(folder, name.c_str(),
                            access | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd >= 0) {
            break;
        }
    }
    if (fd < 0) {
        return false;
    }
    const bool readOnly = HasWindowsReadOnlyAttribute(fd);
    Calls().close(fd);
    return readOnly;
}

// Gives the new file the extended attributes (the ACL among them) of the old one, and drops
// those it was born with that the old one lacks, such as an ACL inherited from the folder.
void copyAttributes(int from, int to) {
    const std::vector<std::string> kept = carriedAttributeNames(from);
    for (const std::string& name : carriedAttributeNames(to)) {
        if (std::find(kept.begin(), kept.end(), name) == kept.end()) {
            checkMetadataCall(Calls().removeAttribute(to, name.c_str()));
        }
    }
    for (const std::string& name : kept) {
        if (const std::optional<std::vector<char>> value = attributeValue(from, name)) {
            checkMetadataCall(Calls().setAttribute(to, name.c_str(), value->data(), value->size()));
        }
    }
    std::array<char, 4> ntfs{};
    if (Calls().getAttribute(from, kNtfsAttributes, ntfs.data(), ntfs.size()) ==
        static_cast<ssize_t>(ntfs.size())) {
        checkMetadataCall(Calls().setAttribute(to, kNtfsAttributes, ntfs.data(), ntfs.size()));
    }
}

// The old file's owner and group where the caller may set them (root may; a user may set a
// group of its own).
void copyOwner(int to, const struct stat& old) {
    if (Calls().fchown(to, old.st_uid, old.st_gid) != 0) {
        // Failing this too, the new file stays the caller's, as any replacement by it would.
        std::ignore = Calls().fchown(to, static_cast<uid_t>(-1), old.st_gid);
    }
}

// The process's umask, which POSIX lets a program read only by setting it; Linux shows it in
// /proc without touching it.
mode_t currentUmask() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("Umask:")) {
            return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
        }
    }
    const mode_t mask = Calls().umask(022);
    Calls().umask(mask);
    return mask;
}

// The mode a save gives its file: the old file's permission bits without setuid and setgid,
// which would otherwise be handed to whoever now owns the file, or for a new file what a plain
// create would give it.
mode_t finalModeOf(const std::optional<struct stat>& old) {
    if (old) {
        return old->st_mode & 07777 & ~static_cast<mode_t>(S_ISUID | S_ISGID);
    }
    return 0666 & ~currentUmask();
}

std::string randomTemporaryName() {
    std::random_device random;
    std::uniform_int_distribution<unsigned> digit(0, 15);
    std::string name = kTemporaryPrefix;
    for (int i = 0; i < 12; ++i) {
        name += "0123456789abcdef"[digit(random)];
    }
    return name;
}

// Errors of an unnamed file that mean the file system (or the kernel) does not offer one.
bool unnamedFilesUnsupported(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOENT;
}

// The new content on its way to the destination's folder. Where the system offers unnamed
// files the file has no name until the very end, so a process that dies at any instant leaves
// nothing behind; elsewhere it is a hidden file beside the destination, readable by its owner
// alone until it has its final mode, and removed again unless committed.
class NewFile {
public:
    explicit NewFile(const Place& destination) : m_folder(destination.folder.get()) {
        // 0666 and the umask give a new file the mode any plain create would give it.
        m_fd = Descriptor(Calls().openUnnamed(m_folder, 0666));
        if (m_fd.valid()) {
            return;
        }
        if (!unnamedFilesUnsupported(errno)) {
            throwErrno(errno);
        }
        createNamed();
    }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;
    ~NewFile() {
        if (!m_name.empty()) {
            Calls().unlinkat(m_folder, m_name.c_str(), 0);
        }
    }

    [[nodiscard]] int fd() const { return m_fd.get(); }

    // The old file's mode, or for a new file the mode a plain create would have given it; an
    // unnamed new file was created with that mode (and with what a default ACL of the folder
    // makes of it, which a change now would undo).
    void giveFinalMode(const std::optional<struct stat>& old) {
        if (old || !m_name.empty()) {
            checkMetadataCall(Calls().fchmod(m_fd.get(), finalModeOf(old)));
        }
    }

    // Flushes the content to disk. A named file is closed here too, as some file systems
    // (NFS, FUSE) report a failed write-back only there; an unnamed file must stay open until
    // it has a name, and exists only on file systems whose close reports nothing new.
    void sync() {
        syncFile(m_fd.get());
        if (!m_name.empty()) {
            m_fd.closeChecked();
        }
    }

    // Replaces the destination, but only while it is still the file `old` and starts as judged:
    // another program may have put a file of its own under the name since it was checked.
    // Returns false, with the destination as that program left it, when it did; throws
    // DestinationExistsError when the file is the one checked but no longer holds what the
    // caller judged (path names it).
    bool replace(const std::string& destination, const struct stat& old,
                 const JudgedContent* judged, const std::string& path) {
        m_judged = judged;
        m_path = &path;
        if (m_name.empty()) {
            giveTemporaryName();
        }
        if (Calls().exchange(m_folder, m_name.c_str(), destination.c_str()) == 0) {
            return keepExchangeIfOld(destination, old);
        }
        if (errno == ENOENT) {
            return false;
        }
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
            throwErrno(errno);
        }
        if (const std::optional<std::string> aside = linkAside(destination)) {
            return renameOverTheOldAside(destination, *aside, old,
                                         numbersNamesNotFiles(destination, *aside, old));
        }
        // Neither an exchange nor hard links (exFAT, FAT through FUSE): the check comes as close
        // to the rename as it can.
        if (!nameStillAsChecked(destination, old)) {
            return false;
        }
        if (!startsAsJudged(m_folder, destination, m_judged)) {
            throwChanged(*m_path);
        }
        renameOver(destination);
        return true;
    }

    // Returns false when destination exists, checked at the moment the file takes its name.
    bool createWithoutReplacing(const std::string& destination) {
        if (m_name.empty()) {
            if (Calls().nameUnnamed(m_fd.get(), m_folder, destination.c_str()) == 0) {
                return true;
            }
            if (errno == EEXIST) {
                return false;
            }
            throwErrno(errno);
        }
        return moveWithoutReplacing(destination);
    }

private:
    void createNamed() {
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = randomTemporaryName();
            m_fd = Descriptor(Calls().openat(m_folder, name.c_str(),
                                             O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
            if (m_fd.valid()) {
                m_name = std::move(name);
                return;
            }
            if (errno != EEXIST) {
                throwErrno(errno);
            }
        }
        throwErrno(EEXIST);
    }

    void giveTemporaryName() {
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = randomTemporaryName();
            if (Calls().nameUnnamed(m_fd.get(), m_folder, name.c_str()) == 0) {
                m_name = std::move(name);
                return;
            }
            if (errno != EEXIST) {
                throwErrno(errno);
            }
        }
        throwErrno(EEXIST);
    }

    // Whether the file under name is the one checked before the save as it was then, the Windows
    // read-only attribute included where the file system keeps it (NTFS through ntfs-3g).
    [[nodiscard]] bool nameStillAsChecked(const std::string& name, const struct stat& checked,
                                          bool numbersNames = false) const {
        struct stat now {};
        return Calls().fstatat(m_folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
               stillAsChecked(now, checked, numbersNames) &&
               !nameHasWindowsReadOnlyAttribute(m_folder, name);
    }

    // Whether the file system numbers names rather than files (sshfs): the name just linked aside
    // has another number than the name it was linked from, which still has the number checked.
    [[nodiscard]] bool numbersNamesNotFiles(const std::string& destination,
                                            const std::string& aside,
                                            const struct stat& old) const {
        struct stat atName {};
        struct stat atAside {};
        return Calls().fstatat(m_folder, destination.c_str(), &atName, AT_SYMLINK_NOFOLLOW) == 0 &&
               Calls().fstatat(m_folder, aside.c_str(), &atAside, AT_SYMLINK_NOFOLLOW) == 0 &&
               sameFile(atName, old) && !sameFile(atAside, atName);
    }

    // After the exchange our name holds what was under the destination's name: the old file,
    // which goes, or a newcomer, which gets its name back.
    bool keepExchangeIfOld(const std::string& destination, const struct stat& old) {
        const bool wasOld = nameStillAsChecked(m_name, old);
        const bool asJudged = wasOld && startsAsJudged(m_folder, m_name, m_judged);
        if (!asJudged) {
            if (Calls().exchange(m_folder, m_name.c_str(), destination.c_str()) != 0) {
                throwErrno(errno);
            }
            if (wasOld) {
                throwChanged(*m_path);
            }
            return false;
        }
        if (Calls().unlinkat(m_folder, m_name.c_str(), 0) == 0) {
            m_name.clear();
        }
        return true;
    }

    void renameOver(const std::string& destination) {
        if (Calls().renameat(m_folder, m_name.c_str(), m_folder, destination.c_str()) != 0) {
            throwErrno(errno);
        }
        m_name.clear();
    }

    // A second, hidden name for the file under destination; nothing where the file system
    // offers no hard links or the name is gone.
    std::optional<std::string> linkAside(const std::string& destination) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string aside = randomTemporaryName();
            if (Calls().linkat(m_folder, destination.c_str(), m_folder, aside.c_str(), 0) == 0) {
                return aside;
            }
            if (errno != EEXIST) {
                return std::nullopt;
            }
        }
        throwErrno(EEXIST);
    }

    // Without an exchange the rename replaces whatever is under the name by then. The file there
    // was given the hidden name aside first, so the one replaced can be checked after the rename
    // and put back when it is not the file checked as it was then (a link made or a chmod 444
    // since): nothing it held is lost.
    bool renameOverTheOldAside(const std::string& destination, const std::string& aside,
                               const struct stat& old, bool numbersNames) {
        try {
            renameOver(destination);
        } catch (const ExtractionError&) {
            Calls().unlinkat(m_folder, aside.c_str(), 0);
            throw;
        }
        const bool wasOld = nameStillAsChecked(aside, old, numbersNames);
        if (wasOld && startsAsJudged(m_folder, aside, m_judged)) {
            Calls().unlinkat(m_folder, aside.c_str(), 0);
            return true;
        }
        if (Calls().renameat(m_folder, aside.c_str(), m_folder, destination.c_str()) != 0) {
            throwErrno(errno);
        }
        if (wasOld) {
            throwChanged(*m_path);
        }
        return false;
    }

    bool moveWithoutReplacing(const std::string& destination) {
        if (Calls().renameWithoutReplacing(m_folder, m_name.c_str(), destination.c_str()) == 0) {
            m_name.clear();
            return true;
        }
        if (errno == EEXIST) {
            return false;
        }
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
            throwErrno(errno);
        }
        // File systems without RENAME_NOREPLACE: a hard link fails just as atomically.
        if (Calls().linkat(m_folder, m_name.c_str(), m_folder, destination.c_str(), 0) == 0) {
            Calls().unlinkat(m_folder, std::exchange(m_name, {}).c_str(), 0);
            return true;
        }
        if (errno == EEXIST) {
            return false;
        }
        return claimThenReplace(destination);
    }

    // Without hard links either (exFAT, many FUSE and network file systems): the destination
    // is claimed by an exclusive create, then replaced by the finished file; the claim is
    // removed again if that fails.
    bool claimThenReplace(const std::string& destination) {
        const std::optional<struct stat> claimed = claim(destination);
        if (!claimed) {
            return false;
        }
        if (Calls().renameat(m_folder, m_name.c_str(), m_folder, destination.c_str()) != 0) {
            const int error = errno;
            struct stat now {};
            if (Calls().fstatat(m_folder, destination.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
                sameFile(now, *claimed)) {
                Calls().unlinkat(m_folder, destination.c_str(), 0);
            }
            throwErrno(error);
        }
        m_name.clear();
        return true;
    }

    // The claim is closed before it is replaced, as the old file is in writeNewFile.
    std::optional<struct stat> claim(const std::string& destination) {
        const Descriptor file(Calls().openat(m_folder, destination.c_str(),
                                             O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (!file.valid()) {
            if (errno == EEXIST) {
                return std::nullopt;
            }
            throwErrno(errno);
        }
        struct stat claimed {};
        Calls().fstat(file.get(), &claimed);
        return claimed;
    }

    int m_folder;
    Descriptor m_fd;
    std::string m_name;  // empty while the file is unnamed or once it is committed
    const JudgedContent* m_judged = nullptr;  // what replace must find in the file it takes out
    const std::string* m_path = nullptr;      // the destination as the caller named it
};

// What a link in the last component leads to, where the kernel would follow it; nothing for
// a dangling link or one it would not follow.
std::optional<struct stat> linkedFileOf(const Place& place, const struct stat& linkStatus) {
    if (!mayFollow(place.folder.get(), linkStatus)) {
        return std::nullopt;
    }
    struct stat status {};
    if (Calls().fstatat(place.folder.get(), place.name.c_str(), &status, 0) != 0) {
        return std::nullopt;
    }
    return status;
}

// Destinations a save never replaces, whatever the caller asked for: these are refused as
// such with ExistingFile::Keep too, rather than offered to a --force that would refuse them.
void refuseUnreplaceable(const Destination& destination, const std::string& path,
                         ExistingFile existing) {
    struct stat status = *destination.status;
    if (existing == ExistingFile::Keep && S_ISLNK(status.st_mode)) {
        status = linkedFileOf(destination.place, status).value_or(status);
    }
    if (S_ISDIR(status.st_mode)) {
        throwErrno(EISDIR);
    }
    // A rename would put a plain file in the place of a device or a FIFO: run as root, a
    // save to /dev/null would otherwise replace the device node.
    if (!S_ISREG(status.st_mode) && !S_ISLNK(status.st_mode)) {
        throwErrno(EACCES);
    }
    if (existing == ExistingFile::Keep) {
        throw DestinationExistsError(path + " already exists");
    }
    // A new file under this name would part it from its other names, which would keep the
    // old content; writing over the file itself would not be atomic.
    if (status.st_nlink > 1) {
        throw ExtractionError("File has other hard links, not replaced");
    }
}

// The old file, opened for writing, or nothing when the name is gone: a caller who could not write
// it (a file the user made read-only, or someone else's) must not replace it either, as a plain
// create over it would fail. O_NOFOLLOW and the identity check keep a name swapped meanwhile from
// being used.
Descriptor openForReplacing(const Place& place, const struct stat& status) {
    Descriptor old(Calls().openat(place.folder.get(), place.name.c_str(),
                                  O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!old.valid() && errno == ENOENT) {
        return old;  // gone since it was checked (a file system that replaces in two steps)
    }
    if (!old.valid()) {
        throwErrno(errno == ELOOP ? EACCES : errno);
    }
    struct stat now {};
    if (Calls().fstat(old.get(), &now) != 0) {
        throwErrno(errno);
    }
    if (!sameFile(now, status) || HasWindowsReadOnlyAttribute(old.get())) {
        throwErrno(EACCES);
    }
    return old;
}

// Whether a sticky folder (/tmp, a shared games folder) keeps the caller from replacing old, a
// file of another user's: the kernel lets only the file's owner, the folder's owner or a
// caller with CAP_FOWNER (root, here) rename or remove a file there.
bool stickyFolderKeeps(const Place& place, const struct stat& old) {
    struct stat folder {};
    if (Calls().fstat(place.folder.get(), &folder) != 0 || (folder.st_mode & S_ISVTX) == 0) {
        return false;
    }
    const uid_t caller = Calls().geteuid();
    return caller != 0 && caller != old.st_uid && caller != folder.st_uid;
}

// Whether the folder lets old not be replaced: no file may be created or replaced in it (its
// permission bits, an immutable or append-only flag, a read-only mount), or it is sticky and
// old another user's.
bool folderForbidsReplacing(const Place& place, const struct stat& old) {
    if (Calls().folderKeepsItsNames(place.folder.get()) || stickyFolderKeeps(place, old)) {
        return true;
    }
    if (Calls().faccessat(place.folder.get(), ".", W_OK, AT_EACCESS) == 0) {
        return false;
    }
    return errno == EACCES || errno == EPERM || errno == EROFS;
}

// A file-size limit (RLIMIT_FSIZE) that size bytes would pass: checked before a write in
// place, which would otherwise stop at the limit with the old content's rest behind it.
void refuseBeyondFileSizeLimit(off_t size) {
    struct rlimit limit {};
    if (Calls().getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        static_cast<rlim_t>(size) > limit.rlim_cur) {
        throwErrno(EFBIG);
    }
}

// The one save that is not atomic: where the folder forbids new files but the file itself may
// be written, its content is written over in place. Reserving the space and checking the
// file-size limit first turn a full disk or the limit into a failure before the old content is
// touched.
void writeInPlace(int fd, std::span<const std::uint8_t> bytes) {
    const auto size = static_cast<off_t>(bytes.size());
    refuseBeyondFileSizeLimit(size);
    if (Calls().reserveSpace(fd, size) != 0 && errno != EOPNOTSUPP && errno != ENOSYS) {
        throwErrno(errno);
    }
    writeAll(fd, bytes);
    if (Calls().ftruncate(fd, size) != 0) {
        throwErrno(errno);
    }
    syncFile(fd);
}

// Writes the new file and gives it the destination's name. Returns false when another program
// took the name meanwhile (a file that appeared where there was none, or one put in place of
// the old file), so that the save starts again and checks that file first.
bool writeNewFile(const Destination& destination, std::span<const std::uint8_t> bytes,
                  Descriptor old, const std::string& path, ExistingFile existing) {
    const Place& place = destination.place;
    NewFile file(place);
    writeAll(file.fd(), bytes);
    const bool replacing = old.valid();
    if (replacing) {
        copyAttributes(old.get(), file.fd());
        copyOwner(file.fd(), *destination.status);
        // Closed before the old file is replaced: a FUSE file system would keep it, replaced
        // while open, as a visible .fuse_hidden… file until it learns of the close.
        old = Descriptor();
    }
    file.giveFinalMode(destination.status);
    file.sync();
    if (replacing) {
        if (!file.replace(place.name, *destination.status, destination.judged, path)) {
            return false;
        }
    } else if (!file.createWithoutReplacing(place.name)) {
        if (existing == ExistingFile::Keep) {
            throw DestinationExistsError(path + " already exists");
        }
        return false;
    }
    // The rename is on disk only once the folder is; the save has happened by now, so a
    // folder that cannot be flushed (some file systems refuse) is no failure of it.
    (void)Calls().fsync(place.folder.get());
    return true;
}

// Whether a new file in place's folder can be made without a name, which the folder can then
// be given without a hidden name there first.
bool offersUnnamedFiles(const Place& place) {
    return Descriptor(Calls().openUnnamed(place.folder.get(), 0600)).valid();
}

// A new file in a folder that keeps its names (append-only), where the system offers no unnamed
// file: a hidden file there could never be renamed or removed again, so the file is created
// under its own name, exclusively, and written there. Returns false when the name was taken
// meanwhile, as writeNewFile does.
bool writeUnderItsOwnName(const Place& place, std::span<const std::uint8_t> bytes,
                          const std::string& path, ExistingFile existing) {
    Descriptor file(Calls().openat(place.folder.get(), place.name.c_str(),
                                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!file.valid()) {
        if (errno != EEXIST) {
            throwErrno(errno);
        }
        if (existing == ExistingFile::Keep) {
            throw DestinationExistsError(path + " already exists");
        }
        return false;
    }
    writeInPlace(file.get(), bytes);
    file.closeChecked();
    (void)Calls().fsync(place.folder.get());
    return true;
}

// Whether the file system of place's folder has no space left for the caller: some answer a
// full disk with another error (FAT through FUSE denies access, NTFS through ntfs-3g says every
// new name exists). A read-only file system reports no free space either, but is not full.
bool noSpaceLeft(const Place& place) {
    struct statvfs status {};
    if (Calls().fstatvfs(place.folder.get(), &status) != 0 || (status.f_flag & ST_RDONLY) != 0) {
        return false;
    }
    return (Calls().geteuid() == 0 ? status.f_bfree : status.f_bavail) == 0;
}

// The save's writing, once the destination is checked and termination signals held back.
bool writeTo(const Destination& destination, std::span<const std::uint8_t> bytes, Descriptor old,
             const std::string& path, ExistingFile existing) {
    if (old.valid() && folderForbidsReplacing(destination.place, *destination.status)) {
        if (!startsAsJudged(destination.place.folder.get(), destination.place.name,
                            destination.judged)) {
            throwChanged(path);
        }
        writeInPlace(old.get(), bytes);
        return true;
    }
    if (!old.valid() && Calls().folderKeepsItsNames(destination.place.folder.get()) &&
        !offersUnnamedFiles(destination.place)) {
        return writeUnderItsOwnName(destination.place, bytes, path, existing);
    }
    return writeNewFile(destination, bytes, std::move(old), path, existing);
}

// One try at the save; false when another program took the destination's name meanwhile.
bool trySave(const std::string& path, std::span<const std::uint8_t> bytes, ExistingFile existing,
             const JudgedContent* judged) {
    Destination destination = destinationOf(path, existing);
    destination.judged = judged;
    Descriptor old;
    if (destination.status) {
        refuseUnreplaceable(destination, path, existing);
        old = openForReplacing(destination.place, *destination.status);
        if (!old.valid()) {
            return false;
        }
    }
    const TerminationSignalsDeferred signalsDeferred;
    try {
        return writeTo(destination, bytes, std::move(old), path, existing);
    } catch (const DestinationExistsError&) {
        throw;
    } catch (const ExtractionError&) {
        if (noSpaceLeft(destination.place)) {
            throw ExtractionError(IoErrorMessage(IoErrorCode::kDiskFull));
        }
        throw;
    }
}

}  // namespace

void WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes,
                         ExistingFile existing, const JudgedContent* judged) {
    if (path.empty() || path.find('\0') != std::string::npos) {
        throw ExtractionError(IoErrorMessage(IoErrorCode::kInvalidFilename));
    }
    for (int attempt = 0; attempt < kSaveAttempts; ++attempt) {
        if (trySave(path, bytes, existing, judged)) {
            return;
        }
    }
    // Another program keeps taking the name: what it puts there was never checked.
    throwErrno(EACCES);
}

}  // namespace velloquin
