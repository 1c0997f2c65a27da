// The host application's side for tests and benchmarks that use the plugin
// file: its factory loaded from a copy in a folder of the caller's (the plugin
// keeps its settings file beside itself, so there), and a window with a tool
// bar and a content area that takes the viewers.
#pragma once

#include <QPluginLoader>
#include <QString>
#include <QWidget>

class QHBoxLayout;
class QVBoxLayout;
class ViewerPluginInterface;

// Copies the plugin file and the guard program beside it (when there is one)
// into `folder`, as an install lays them out; answers the copy's path, or an
// empty string when the plugin could not be copied. Files already there stay.
QString copyPluginFolder(const QString &pluginFile, const QString &folder);

class PluginHost
{
public:
    // Copies `pluginFile` (with its guard) into `folder` and loads the copy.
    PluginHost(const QString &pluginFile, const QString &folder);
    PluginHost(const PluginHost &) = delete;
    PluginHost &operator=(const PluginHost &) = delete;

    // Null when the plugin could not be loaded; error() then says why.
    ViewerPluginInterface *factory() const;
    QString error() const;
    // The settings file the plugin reads and writes.
    QString iniPath() const;

    // Shows the window and waits until it is on screen.
    bool show();
    QWidget *contentParent();
    QVBoxLayout *contentLayout() const;
    QHBoxLayout *toolLayout() const;

private:
    QPluginLoader m_loader;
    ViewerPluginInterface *m_factory = nullptr;
    QString m_error;
    QString m_iniPath;
    QWidget m_window;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_contentLayout = nullptr;
    QHBoxLayout *m_toolLayout = nullptr;
};
