/*
 * Gives a test a scratch folder under the system's temp folder, and reads, writes and lists files
 * for it. Paths given as strings pass through PathFromUtf8 and come back through Utf8FromPath.
 * Listings are sorted because directory iteration has no set order, so tests can compare them
 * directly.
 */
#include "TempDir.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace velloquin {

TempDir::TempDir() {
    std::random_device random;
    std::uniform_int_distribution<unsigned> digit(0, 15);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = "velloquin-test-";
        for (int i = 0; i < 8; ++i) {
            name += "0123456789abcdef"[digit(random)];
        }
        const std::filesystem::path candidate = std::filesystem::temp_directory_path() / name;
        // False means the folder was already there, so another name is tried; a folder is kept
        // only when this call made it, since the destructor deletes it whole.
        if (std::filesystem::create_directory(candidate)) {
            m_path = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a scratch folder");
}

// File system errors are dropped, as a destructor must not throw. What cannot be removed stays
// behind.
TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

// An absolute name replaces the folder instead of being added to it.
std::string TempDir::operator/(const std::string& name) const {
    return Utf8FromPath(m_path / PathFromUtf8(name));
}

std::vector<std::string> TempDir::entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_path)) {
        names.push_back(Utf8FromPath(entry.path().filename()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::filesystem::path PathFromUtf8(std::string_view utf8) {
    // The char8_t type tells path that the text is UTF-8.
    return {std::u8string(utf8.begin(), utf8.end())};
}

std::string Utf8FromPath(const std::filesystem::path& path) {
    const std::u8string utf8 = path.u8string();
    return {utf8.begin(), utf8.end()};
}

std::vector<std::string> FilesUnder(const std::filesystem::path& folder) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        // is_directory follows links, so a link to a folder needs the second test to be listed.
        if (!entry.is_directory() || entry.is_symlink()) {
            files.push_back(entry.path().lexically_relative(folder).generic_string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

void WriteBytes(const std::string& path, std::span<const std::uint8_t> bytes) {
    std::ofstream out(PathFromUtf8(path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream failed as well, so this catches both.
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(PathFromUtf8(path), std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An empty file gives an empty vector, not nullopt; one that exists but cannot be opened throws.
std::optional<std::vector<std::uint8_t>> ContentOf(const std::string& path) {
    if (!std::filesystem::exists(PathFromUtf8(path))) {
        return std::nullopt;
    }
    return ReadBytes(path);
}

std::string ReadText(const std::string& path) {
    const std::vector<std::uint8_t> bytes = ReadBytes(path);
    return {bytes.begin(), bytes.end()};
}

}  // namespace velloquin
