#include <array>
#include <cstdint>
#include <cstdlib>

#include "FileCalls.h"
#include "WindowsAttributes.h"

namespace velloquin {

namespace {

constexpr std::uint8_t kWindowsReadOnly = 0x01;  // in the last of its four big-endian bytes
// Samba keeps the attributes a Windows client gives a file on a Linux file system in this one,
// its value starting with them as text ("0x21"), the read-only attribute the lowest bit.
constexpr const char* kSambaAttributes = "user.DOSATTRIB";

bool hasSambaReadOnlyAttribute(int fd) {
    std::array<char, 256> value{};
    const ssize_t size =
        FileCalls::Calls().getAttribute(fd, kSambaAttributes, value.data(), value.size() - 1);
    if (size < 3 || value[0] != '0' || (value[1] != 'x' && value[1] != 'X')) {
        return false;
    }
    return (std::strtoul(value.data() + 2, nullptr, 16) & kWindowsReadOnly) != 0;
}

}  // namespace

bool HasWindowsReadOnlyAttribute(int fd) {
    std::array<std::uint8_t, 4> value{};
    return (FileCalls::Calls().getAttribute(fd, kNtfsAttributes, value.data(), value.size()) ==
                static_cast<ssize_t>(value.size()) &&
            (value[3] & kWindowsReadOnly) != 0) ||
           hasSambaReadOnlyAttribute(fd);
}

}  // namespace velloquin
