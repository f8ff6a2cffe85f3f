#include "QtPath.h"

#include <QDir>
#include <QFile>

#include "velloquin/CorePath.h"

std::string CorePathFromQString(const QString& path) {
#ifdef Q_OS_WIN
    return velloquin::WithNativeSeparators(QDir::toNativeSeparators(path).toStdString());
#else
    return QFile::encodeName(path).toStdString();
#endif
}
