#pragma once

// A scratch folder for one test, removed with everything in it when the test ends. Paths go in
// and out as UTF-8 strings, as the extraction core takes them, on every system.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velloquin {

class TempDir {
public:
    TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();

    [[nodiscard]] const std::filesystem::path& path() const { return m_path; }
    std::string operator/(const std::string& name) const;

    // Names of the folder's entries, sorted; shows stray temporary files.
    [[nodiscard]] std::vector<std::string> entries() const;

private:
    std::filesystem::path m_path;
};

// Conversions that do not depend on the system's code page (the narrow std::filesystem::path
// constructor on Windows does).
std::filesystem::path PathFromUtf8(std::string_view utf8);
std::string Utf8FromPath(const std::filesystem::path& path);

// Every file and link under folder (not the folders themselves), as paths relative to it,
// sorted: shows stray temporary files anywhere below.
std::vector<std::string> FilesUnder(const std::filesystem::path& folder);

void WriteBytes(const std::string& path, std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> ReadBytes(const std::string& path);
// What a file holds now; nothing when there is none, so that a table's row can say so and let
// the next row run.
std::optional<std::vector<std::uint8_t>> ContentOf(const std::string& path);
std::string ReadText(const std::string& path);

}  // namespace velloquin
