#pragma once

// The shared window texts (UTF-8) as Qt shows them.

#include <QString>
#include <string_view>

inline QString QtText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
