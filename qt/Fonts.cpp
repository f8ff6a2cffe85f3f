/*
 * Builds fonts from a list of families in order of preference; Qt uses the first one it finds
 * installed.
 */
#include "Fonts.h"

#include <QStringList>

namespace {

QStringList familiesOf(FontFace face) {
    switch (face) {
        case FontFace::MsSansSerif:
            return {QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans")};
        case FontFace::TimesNewRoman:
            return {QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif")};
        case FontFace::Arial:
            return {QStringLiteral("Arial"), QStringLiteral("Liberation Sans")};
    }
    return {};
}

}  // namespace

QFont PixelFont(FontFace face, int pixelHeight) {
    QFont font;
    font.setFamilies(familiesOf(face));
    // Pixels, not points, so the height does not change with the screen's DPI.
    font.setPixelSize(pixelHeight);
    return font;
}
