#pragma once

#include <QWidget>

// Moves a top-level window so that its frame sits in the middle of the available area of the
// screen it is on. A window not yet shown is centred again once its frame is known.
void CentreOnScreen(QWidget& window);
