// The factory interface that the host asks for viewers; the plugin's root
// object implements it.
#pragma once

#include <QtPlugin>

class QWidget;
class ViewerBase;

#define ViewerPluginInterface_iid "skimo.plugin.interface.preview/3"

class ViewerPluginInterface
{
public:
    virtual ~ViewerPluginInterface() {}
    // The host owns the returned viewer.
    virtual ViewerBase *createViewer(QWidget *parent) = 0;
};

Q_DECLARE_INTERFACE(ViewerPluginInterface, ViewerPluginInterface_iid)
