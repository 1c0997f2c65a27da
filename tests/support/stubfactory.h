// A plugin root object for the host's tests that need no plugin file: it makes
// viewers of one test class and keeps the ones it made.
#pragma once

#include "host/viewerplugininterface.h"

#include <QList>
#include <QPointer>

template <class Viewer>
class StubFactory : public ViewerPluginInterface
{
public:
    QList<QPointer<Viewer>> made;

    ViewerBase *createViewer(QWidget *parent) override
    {
        auto *viewer = new Viewer;
        viewer->setParent(parent);
        made << viewer;
        return viewer;
    }
};
