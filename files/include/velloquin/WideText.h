#pragma once

// Text and paths between the core's UTF-8 and the UTF-16 of the Windows API. Windows only.

#include <optional>
#include <string>
#include <string_view>

#include "velloquin/Path.h"

namespace velloquin {

// The path as the W functions take it, or nothing when it cannot name a file: it is not valid
// UTF-8, or it holds a zero character that would cut it short.
std::optional<std::wstring> WidePath(std::string_view path);

// UTF-8 text (a message, a label) as UTF-16 for the Windows API; bytes that are not UTF-8
// become U+FFFD.
std::wstring WideText(std::string_view text);

// UTF-16 from the Windows API (a command line, a dialog's answer) as UTF-8. A lone surrogate,
// which no UTF-8 name can hold, becomes U+FFFD.
std::string Utf8FromWide(std::wstring_view text);

// A path from the Windows API (a dialog's answer, a dropped file) as the core takes it.
Path PathFromWide(std::wstring_view path);

}  // namespace velloquin
