/*
 * Converts with QFile's encodeName and decodeName, so both directions share one file name
 * encoding.
 */
#include "QtPath.h"

#include <QFile>

velloquin::Path PathFromQString(const QString& path) {
    return velloquin::Path(QFile::encodeName(path).toStdString());
}

QString QStringFromCorePath(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}
