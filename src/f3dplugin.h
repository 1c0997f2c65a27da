// The plugin's root object: the factory that the host asks for one viewer per
// previewed file. Its metadata (formats, version, ...) is in solidpane.json.
#pragma once

#include "host/viewerplugininterface.h"

#include <QObject>

class GuardClient;

class F3DPlugin : public QObject, public ViewerPluginInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ViewerPluginInterface_iid FILE "solidpane.json")
    Q_INTERFACES(ViewerPluginInterface)

public:
    // A new SolidPane, owned by the caller; null only when it could not be made.
    ViewerBase *createViewer(QWidget *parent) override;

private:
    // The guard shared by every viewer of the plugin: made with the first one,
    // ended with the plugin, when the host unloads the plugin file or quits.
    GuardClient *m_guards = nullptr;
};
