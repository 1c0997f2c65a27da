/*
 * Checks a plugin file in two stages, so that a wrong file is turned down before its code is
 * loaded. readMetadata looks at the embedded JSON and fills the name and formats that previews
 * then matches against; until it succeeds both are empty. factory is the step that loads the
 * library, through the same loader.
 */
#include "pluginfile.h"

#include "host/viewerplugininterface.h"
#include "pluginfolder.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

PluginFile::PluginFile(const QString &path) : m_path(QFileInfo(path).absoluteFilePath())
{
    // A name that is no file stays out of the loader, since QPluginLoader may try other prefixes,
    // suffixes and folders for it.
    if (QFileInfo(m_path).isFile())
        m_loader.setFileName(m_path);
}

bool PluginFile::readMetadata(QString *error)
{
    if (!QFileInfo(m_path).isFile()) {
        *error = QStringLiteral("no plugin file at %1").arg(m_path);
        return false;
    }
    const QJsonObject metadata = m_loader.metaData();
    if (metadata.isEmpty()) {
        *error = QStringLiteral("%1 is not a Qt plugin: %2").arg(m_path, m_loader.errorString());
        return false;
    }
    const QString iid = metadata.value(QStringLiteral("IID")).toString();
    if (iid != QLatin1String(ViewerPluginInterface_iid)) {
        *error = QStringLiteral("%1 is not a viewer plugin: its interface is \"%2\", not \"%3\"")
                     .arg(m_path, iid, QLatin1String(ViewerPluginInterface_iid));
        return false;
    }
    // The plugin's own JSON sits one level down, beside the IID.
    const QJsonObject own = metadata.value(QStringLiteral("MetaData")).toObject();
    m_name = own.value(QStringLiteral("name")).toString();
    // Cleared so that a second read replaces the list instead of adding to it.
    m_formats.clear();
    for (const QJsonValue &format : own.value(QStringLiteral("formats")).toArray())
        m_formats << format.toString().toLower();
    return true;
}

QString PluginFile::name() const
{
    return m_name;
}

QStringList PluginFile::formats() const
{
    return m_formats;
}

bool PluginFile::previews(const QString &file) const
{
    // Lower case on both sides: "Part.STL" gives "stl".
    const QString suffix = QFileInfo(file).suffix().toLower();
    return !suffix.isEmpty() && m_formats.contains(suffix);
}

ViewerPluginInterface *PluginFile::factory(QString *error)
{
    QObject *root = m_loader.instance();
    if (!root) {
        *error = QStringLiteral("could not load %1: %2").arg(m_path, m_loader.errorString());
        return nullptr;
    }
    auto *factory = qobject_cast<ViewerPluginInterface *>(root);
    if (!factory)
        *error = QStringLiteral("the root object of %1 is no viewer factory").arg(m_path);
    // Null after a failed cast, with the error already set.
    return factory;
}

QString choosePluginPath(const QString &given, const QString &hostFolder)
{
    // Returned unchecked; readMetadata reports a path that is no file.
    if (!given.isEmpty())
        return given;
    const QString folder = pluginfolder::find(hostFolder);
    return folder.isEmpty() ? QString() : QDir(folder).filePath(pluginfolder::pluginFileName());
}
