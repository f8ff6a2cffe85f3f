/*
 * Splits and joins paths as text alone, without asking the system whether anything exists.
 * FileNameStart decides where the last component begins, and folder, fileName, stem and the join
 * all rely on it, so folder and fileName put together give back the whole path.
 */
#include "velloquin/Path.h"

#include <algorithm>
#include <utility>

namespace velloquin {

namespace {

#ifdef _WIN32
constexpr std::string_view kSeparators = "\\:";
constexpr char kSeparator = '\\';
#else
constexpr std::string_view kSeparators = "/";
constexpr char kSeparator = '/';
#endif

}  // namespace

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    // Sizes are compared first because std::equal reads as many characters of b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return AsciiLower(x) == AsciiLower(y);
           });
}

std::string OpenablePath(const std::string& path) {
    return path.empty() ? "." : path;
}

bool HasExtension(std::string_view name, std::string_view extension) {
    return name.size() >= extension.size() &&
           EqualsIgnoringAsciiCase(name.substr(name.size() - extension.size()), extension);
}

std::size_t FileNameStart(std::string_view path) {
    const std::size_t separator = path.find_last_of(kSeparators);
    return separator == std::string_view::npos ? 0 : separator + 1;
}

Path::Path(std::string path) : m_path(std::move(path)) {
#ifdef _WIN32
    std::replace(m_path.begin(), m_path.end(), '/', '\\');
#endif
}

Path Path::folder() const {
    return Path(m_path.substr(0, FileNameStart(m_path)));
}

std::string Path::fileName() const {
    return m_path.substr(FileNameStart(m_path));
}

std::string Path::stem() const {
    std::string name = fileName();
    const std::size_t dot = name.find_last_of('.');
    // A dot at index 0 does not count: ".pkm" stays whole, while "a.b.pkm" becomes "a.b".
    if (dot != std::string::npos && dot > 0) {
        name.resize(dot);
    }
    return name;
}

Path Path::operator/(std::string_view name) const {
    std::string joined = m_path;
    // On Windows "D:" ends in a separator too, so joining "Attack" gives "D:Attack"; an added
    // backslash would name the drive's root instead.
    if (!joined.empty() && FileNameStart(joined) != joined.size()) {
        joined += kSeparator;
    }
    joined += name;
    return Path(std::move(joined));
}

}  // namespace velloquin
