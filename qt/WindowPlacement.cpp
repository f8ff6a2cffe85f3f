#include "WindowPlacement.h"

#include <QEvent>
#include <QScreen>
#include <QStyle>
#include <QWindow>

namespace {

void moveFrameToCentre(QWidget& window) {
    const QRect available = window.screen()->availableGeometry();
    window.move(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window.frameSize(), available)
                    .topLeft());
}

// Centres the window once more when it is first exposed. Under X11 the window manager puts its
// frame around the window only when it is mapped, so until then the frame's size is unknown and
// the window would sit half a title bar too low.
class RecentreWhenFramed : public QObject {
public:
    explicit RecentreWhenFramed(QWidget& window) : QObject(&window), m_window(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && m_window.windowHandle()->isExposed()) {
            watched->removeEventFilter(this);
            if (m_window.frameSize() != m_window.size()) {
                moveFrameToCentre(m_window);
            }
            deleteLater();
        }
        return false;
    }

private:
    QWidget& m_window;
};

}  // namespace

void CentreOnScreen(QWidget& window) {
    moveFrameToCentre(window);
    if (window.isVisible()) {
        return;
    }
    window.winId();  // gives the window its QWindow, to be watched for its first exposure
    window.windowHandle()->installEventFilter(new RecentreWhenFramed(window));
}
