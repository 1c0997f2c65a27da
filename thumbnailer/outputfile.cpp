#include "outputfile.h"

#include <QFile>
#include <QFileInfo>

namespace outputfile {

bool writeInPlace(const QString &path, const QByteArray &bytes, QString *error)
{
    const bool existed = QFileInfo::exists(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = file.errorString();
        return false;
    }
    if (file.write(bytes) == bytes.size() && file.flush()) {
        file.close();
        if (file.error() == QFileDevice::NoError)
            return true;
    }
    *error = file.errorString();
    file.close();
    if (existed)
        QFile(path).resize(0);
    else
        QFile::remove(path);
    return false;
}

} // namespace outputfile
