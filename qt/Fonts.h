#pragma once

// The fonts of the forms, asked for by family and pixel height. Each Windows family is followed
// by a metric-compatible one, so captions keep fitting their boxes where it is not installed.

#include <QFont>

enum class FontFace { MsSansSerif, TimesNewRoman, Arial };

QFont PixelFont(FontFace face, int pixelHeight);
