#include "Application.h"

#include <QIcon>
#include <QSettings>

#include "QtText.h"
#include "WindowTexts.h"

namespace {

QIcon mainIcon() {
    QIcon icon;
    for (const int size : {16, 24, 32, 48}) {
        icon.addFile(QStringLiteral(":/icons/velloquin-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

// Qt's file dialog records the folders it visited in the user's QtProject.conf when it closes.
// The program keeps no state between runs, so user-scope settings are pointed where no file can
// be made and the dialog's writes come to nothing.
void keepNoSettings() {
    const QString nowhere = QStringLiteral("/dev/null");
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        QSettings::setPath(format, QSettings::UserScope, nowhere);
    }
}

}  // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    keepNoSettings();
    // The name, not the display name: Qt appends a display name to every window title on X11.
    setApplicationName(QtText(velloquin::kApplicationTitle));
    setDesktopFileName(QStringLiteral("velloquin"));
    setWindowIcon(mainIcon());
}
