// One viewer hosted as the host application does it: made by the plugin's
// factory in the host's content area, its option record and load start
// written, loadImpl called with the viewer's own layout and the host's tool
// layout; deleted, as the host deletes it, when this object goes.
#pragma once

#include "host/viewoptions.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

class PluginHost;
class QOpenGLWidget;
class ViewerBase;

class HostedViewer
{
public:
    // `adjacentFiles`: the files a step goes to next, as the host names them.
    HostedViewer(PluginHost &host, const QString &file, const QStringList &pluginArgs = {},
                 const QStringList &adjacentFiles = {});
    ~HostedViewer();
    HostedViewer(const HostedViewer &) = delete;
    HostedViewer &operator=(const HostedViewer &) = delete;

    // Null when the factory made none.
    ViewerBase *viewer() const;
    // The viewer's 3D view, or null.
    QOpenGLWidget *view() const;
    // The last load state the viewer reported: 1 succeeded, 2 failed, 0 none yet.
    int loadState() const;
    // The texts the viewer asked the host to show.
    QStringList messages() const;
    // The load start written into the viewer (steady clock, nanoseconds), and
    // how long the host then spent inside loadImpl.
    qint64 loadStartNs() const;
    qint64 loadImplNs() const;

private:
    ViewOptions m_options;
    ViewerBase *m_viewer = nullptr;
    QList<QPair<int, QVariant>> m_commands;
    qint64 m_loadStartNs = 0;
    qint64 m_loadImplNs = 0;
};
