#pragma once

// A scratch folder for one test, removed with everything in it when the test ends.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

class TempDir {
public:
    TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();

    const std::filesystem::path& path() const { return m_path; }
    std::string operator/(const std::string& name) const { return (m_path / name).string(); }

    // Names of the folder's entries, sorted; shows stray temporary files.
    std::vector<std::string> entries() const;

private:
    std::filesystem::path m_path;
};

void WriteBytes(const std::string& path, std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> ReadBytes(const std::string& path);
