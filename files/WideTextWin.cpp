/*
 * Converts with two calls each way: the first, given no buffer, returns the length needed, and the
 * second fills a string of that size. WidePath refuses invalid bytes, since a replacement
 * character would name a different file, while WideText and Utf8FromWide let the system substitute
 * one.
 */
#include <windows.h>

#include <limits>

#include "velloquin/WideText.h"

namespace velloquin {

std::optional<std::wstring> WidePath(std::string_view path) {
    // MultiByteToWideChar fails on a length of 0, so without this an empty path would be refused
    // like an invalid one.
    if (path.empty()) {
        return std::wstring();
    }
    // The size is checked before it is narrowed to the int the API takes.
    if (path.find('\0') != std::string_view::npos ||
        path.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        return std::nullopt;
    }
    const int size = static_cast<int>(path.size());
    const int length =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), size, nullptr, 0);
    if (length <= 0) {
        return std::nullopt;
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), size, wide.data(), length);
    return wide;
}

std::wstring WideText(std::string_view text) {
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    // Empty text measures 0 and comes out as an empty string.
    std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
    return wide;
}

std::string Utf8FromWide(std::wstring_view text) {
    const int size = static_cast<int>(text.size());
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, utf8.data(), length, nullptr, nullptr);
    return utf8;
}

Path PathFromWide(std::wstring_view path) {
    return Path(Utf8FromWide(path));
}

}  // namespace velloquin
