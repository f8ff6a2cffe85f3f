#pragma once

// A file's path as the core takes it: the system's file name bytes on POSIX; on Windows UTF-8
// with backslashes, the form a Windows dialog answers in. Each edge makes one once, from what it
// is handed (a dialog's answer, a dropped file, a name on the command line), and the rest of the
// code asks it for its parts instead of splitting names by hand.
//
// A path's folder part ends at its last separator: '/' on POSIX; on Windows a backslash or a
// drive colon ("D:Attack" is Attack in drive D's current folder). Windows opens paths with
// forward slashes as well, but the game's name rule takes them for part of the name, so a Path
// turns them into backslashes when it is made.

#include <cstddef>
#include <string>
#include <string_view>

namespace velloquin {

class Path {
public:
    Path() = default;
    // path: bytes on POSIX, UTF-8 on Windows, where its forward slashes become backslashes.
    explicit Path(std::string path);

    [[nodiscard]] const std::string& string() const { return m_path; }

    // Up to and with its last separator ("saves/" of "saves/Derby.pkm"); empty for a name in the
    // current folder.
    [[nodiscard]] Path folder() const;
    // What follows the last separator: "Derby.pkm"; empty when the path ends in one.
    [[nodiscard]] std::string fileName() const;
    // The file name without its last extension: "Derby". A leading dot starts a hidden file's
    // name, not an extension.
    [[nodiscard]] std::string stem() const;
    // name inside this folder, with a separator between them where the path ends in none; name
    // alone in the current folder (an empty path).
    [[nodiscard]] Path operator/(std::string_view name) const;

    friend bool operator==(const Path&, const Path&) = default;

private:
    std::string m_path;
};

// The extensions of the files the program reads and writes.
inline constexpr std::string_view kMatchExtension = ".pkm";
inline constexpr std::string_view kTacticExtension = ".tac";

// The longest path the game, like every Windows program that is not long-path aware, can open:
// MAX_PATH less its terminating zero. The Windows save takes no longer one.
inline constexpr std::size_t kMaxGamePathLength = 259;

// ASCII letters compared without case, as Windows compares the extensions and device names the
// program looks for; every other byte as it is.
char AsciiLower(char c);
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

// Whether name ends in extension (kMatchExtension, kTacticExtension), letters in any case. A
// name that is the extension alone ends in it too.
bool HasExtension(std::string_view name, std::string_view extension);

// The path to hand the system: "." for the empty path of the current folder, which Path::folder
// gives a name without a folder.
std::string OpenablePath(const std::string& path);

// Where the last component of path starts: behind its last separator, 0 when it has none. For
// names not made a Path, such as the name rule's chosen name: on Windows a forward slash in it
// is no separator.
std::size_t FileNameStart(std::string_view path);

}  // namespace velloquin
