/*
 * Centres a window, frame included, in the part of its screen that taskbars leave free.
 */
#include "WindowPlacement.h"

#include <QScreen>
#include <QStyle>

void CentreOnScreen(QWidget& window) {
    const QRect available = window.screen()->availableGeometry();
    window.move(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window.frameSize(), available)
                    .topLeft());
}
