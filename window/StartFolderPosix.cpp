#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "StartFolder.h"

namespace velloquin {

namespace {

// The Filesystem Hierarchy Standard's folders of installed programs, and those Snap and
// Flatpak mount their packages' programs in.
constexpr std::array<std::string_view, 6> kInstalledProgramsFolders = {"/usr",  "/opt",  "/bin",
                                                                       "/sbin", "/snap", "/app"};

bool IsInside(std::string_view path, std::string_view folder) {
    return path.substr(0, folder.size()) == folder &&
           (path.size() == folder.size() || path[folder.size()] == '/');
}

std::string HomeOfAccount() {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd account{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &account, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr || found->pw_dir == nullptr) {
        return {};
    }
    return found->pw_dir;
}

}  // namespace

bool IsInstalledProgramsFolder(const std::string& folder) {
    return std::ranges::any_of(kInstalledProgramsFolders, [&](std::string_view installed) {
        return IsInside(folder, installed);
    });
}

bool PlayerCanWrite(const std::string& folder) {
    // The effective ids, which the system checks when a file is created; X_OK as well, as
    // creating a file inside needs both.
    return faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

std::string PlayersOwnFolder() {
    // $HOME first, as every desktop program takes it; the account's home where it is unset.
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return home;
    }
    return HomeOfAccount();
}

}  // namespace velloquin
