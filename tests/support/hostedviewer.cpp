#include "hostedviewer.h"

#include "host/viewerbase.h"
#include "host/viewerplugininterface.h"
#include "pluginhost.h"

#include <QBoxLayout>
#include <QFileInfo>
#include <QOpenGLWidget>

HostedViewer::HostedViewer(PluginHost &host, const QString &file, const QStringList &pluginArgs,
                           const QStringList &adjacentFiles)
{
    if (!host.factory())
        return;
    m_viewer = host.factory()->createViewer(host.contentParent());
    if (!m_viewer)
        return;
    ViewOptionsPrivate *record = m_options.record();
    const QFileInfo info(file);
    record->path = info.absoluteFilePath();
    record->suffix = info.suffix().toLower();
    record->fileSize = info.size();
    if (!pluginArgs.isEmpty())
        record->properties.insert(QStringLiteral("plugin_cmd"), pluginArgs);
    if (!adjacentFiles.isEmpty())
        record->properties.insert(QStringLiteral("adjacent_files"), adjacentFiles);

    QObject::connect(m_viewer, &ViewerBase::sigCommand, m_viewer,
                     [this](int type, const QVariant &data) { m_commands.append({type, data}); });
    host.contentLayout()->addWidget(m_viewer);
    ViewerBasePrivate *base = skimo::ViewerAccess::record(m_viewer);
    base->options = &m_options;
    m_loadStartNs = base->loadStart = skimo::monotonicNanoseconds();
    skimo::ViewerAccess::load(m_viewer, base->layout, host.toolLayout());
    m_loadImplNs = skimo::monotonicNanoseconds() - m_loadStartNs;
}

HostedViewer::~HostedViewer()
{
    // The viewer's destructor is not public: the host deletes it as a QWidget.
    delete static_cast<QWidget *>(m_viewer);
}

ViewerBase *HostedViewer::viewer() const
{
    return m_viewer;
}

QOpenGLWidget *HostedViewer::view() const
{
    return m_viewer ? m_viewer->findChild<QOpenGLWidget *>() : nullptr;
}

int HostedViewer::loadState() const
{
    int state = 0;
    for (const auto &[type, data] : m_commands)
        if (type == ViewerBase::LoadState)
            state = data.toInt();
    return state;
}

QStringList HostedViewer::messages() const
{
    QStringList texts;
    for (const auto &[type, data] : m_commands)
        if (type == ViewerBase::ShowMessage)
            texts << data.toString();
    return texts;
}

qint64 HostedViewer::loadStartNs() const
{
    return m_loadStartNs;
}

qint64 HostedViewer::loadImplNs() const
{
    return m_loadImplNs;
}
