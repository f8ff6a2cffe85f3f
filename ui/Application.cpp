#include "Application.h"

#include <QIcon>

namespace {

QIcon mainIcon() {
    QIcon icon;
    for (const int size : {16, 24, 32, 48}) {
        icon.addFile(QStringLiteral(":/icons/velloquin-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

}  // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    // The name, not the display name: Qt appends a display name to every window title on X11.
    setApplicationName(QStringLiteral("Velloquin"));
    setDesktopFileName(QStringLiteral("velloquin"));
    setWindowIcon(mainIcon());
}
