#pragma once

// Paths as the core takes them (UTF-8) turned into the UTF-16 of the Windows API. Windows
// only.

#include <optional>
#include <string>
#include <string_view>

// The path as the W functions take it, or nothing when it cannot name a file: it is not valid
// UTF-8, or it holds a zero character that would cut it short.
std::optional<std::wstring> WidePath(std::string_view path);
