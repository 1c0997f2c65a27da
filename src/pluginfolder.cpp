#include "pluginfolder.h"

#include <QDir>
#include <QFileInfo>

namespace pluginfolder {

QString pluginFileName()
{
    return QStringLiteral(SOLIDPANE_PLUGIN_FILE_NAME);
}

QStringList candidates()
{
    return {QStringLiteral("."), QStringLiteral(SOLIDPANE_INSTALLED_PLUGIN_FOLDER),
            QStringLiteral(SOLIDPANE_BUILT_PLUGIN_FOLDER)};
}

QString find(const QString &programFolder)
{
    const QDir program(programFolder);
    for (const QString &relative : candidates()) {
        const QString folder = QDir::cleanPath(program.absoluteFilePath(relative));
        if (QFileInfo(QDir(folder).filePath(pluginFileName())).isFile())
            return folder;
    }
    return QString();
}

} // namespace pluginfolder
