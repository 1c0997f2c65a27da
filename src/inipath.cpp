#include "inipath.h"

#include <QDir>

namespace inipath {

QString chooseFolder(const QString &moduleFolder, const QString &applicationFolder, const QString &tempFolder)
{
    QString folder = moduleFolder;
    if (folder.isEmpty())
        folder = applicationFolder;
    if (folder.isEmpty())
        folder = tempFolder + QStringLiteral("/Skimo");
    return folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

QString fileIn(const QString &folder, const QString &fileName)
{
    // A folder that cannot be made shows later as settings that are not kept.
    QDir().mkpath(folder);
    return folder.endsWith(QLatin1Char('/')) ? folder + fileName : folder + QLatin1Char('/') + fileName;
}

} // namespace inipath
