#include "pluginhost.h"

#include "guardclient.h"
#include "host/viewerplugininterface.h"

#include <QBoxLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

QString copyPluginFolder(const QString &pluginFile, const QString &folder)
{
    const QString copy = QDir(folder).filePath(QFileInfo(pluginFile).fileName());
    if (!QDir().mkpath(folder) || (!QFileInfo::exists(copy) && !QFile::copy(pluginFile, copy)))
        return QString();
    const QString guard = guardsettings::programIn(QFileInfo(pluginFile).absolutePath());
    const QString guardCopy = guardsettings::programIn(folder);
    if (QFileInfo::exists(guard) && !QFileInfo::exists(guardCopy) && !QFile::copy(guard, guardCopy))
        return QString();
    return copy;
}

PluginHost::PluginHost(const QString &pluginFile, const QString &folder)
{
    const QString copy = copyPluginFolder(pluginFile, folder);
    m_iniPath = QDir(folder).filePath(QStringLiteral("solidpane.ini"));
    if (copy.isEmpty()) {
        m_error = QStringLiteral("could not copy %1 to %2").arg(pluginFile, folder);
    } else {
        m_loader.setFileName(copy);
        m_factory = qobject_cast<ViewerPluginInterface *>(m_loader.instance());
        if (!m_factory)
            m_error = QStringLiteral("no viewer factory in %1: %2").arg(copy, m_loader.errorString());
    }

    auto *layout = new QVBoxLayout(&m_window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *toolBar = new QWidget(&m_window);
    m_toolLayout = new QHBoxLayout(toolBar);
    layout->addWidget(toolBar);
    m_content = new QWidget(&m_window);
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_content, 1);
    m_window.resize(640, 520);
}

ViewerPluginInterface *PluginHost::factory() const
{
    return m_factory;
}

QString PluginHost::error() const
{
    return m_error;
}

QString PluginHost::iniPath() const
{
    return m_iniPath;
}

bool PluginHost::show()
{
    m_window.show();
    return QTest::qWaitForWindowExposed(&m_window);
}

QWidget *PluginHost::contentParent()
{
    return m_content;
}

QVBoxLayout *PluginHost::contentLayout() const
{
    return m_contentLayout;
}

QHBoxLayout *PluginHost::toolLayout() const
{
    return m_toolLayout;
}
