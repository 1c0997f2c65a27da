// The plugin file as the host sees it: the metadata, read before any of its
// code runs, and the viewer factory behind its root object.
#pragma once

#include <QPluginLoader>
#include <QString>
#include <QStringList>

class ViewerPluginInterface;

class PluginFile
{
public:
    explicit PluginFile(const QString &path);

    // Reads the metadata and checks the interface identifier; on failure
    // `error` says why.
    bool readMetadata(QString *error);
    QString name() const;
    QStringList formats() const;
    // Whether the file's extension (any case) is one of the formats.
    bool previews(const QString &file) const;

    // Loads the code and answers the root object's factory, or null with `error`.
    ViewerPluginInterface *factory(QString *error);

private:
    QString m_path;
    QPluginLoader m_loader;
    QString m_name;
    QStringList m_formats;
};

// The plugin file to use: `given` when set; else the plugin file in the
// plugin's folder found from `hostFolder` (beside the host, in an install's
// lib/solidpane/, in the build tree); empty when there is none.
QString choosePluginPath(const QString &given, const QString &hostFolder);
