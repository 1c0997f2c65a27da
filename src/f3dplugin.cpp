#include "f3dplugin.h"

#include "guardclient.h"
#include "platform/platform.h"
#include "solidpane.h"

#include <QDebug>

#include <exception>
#include <string>

ViewerBase *F3DPlugin::createViewer(QWidget *parent)
{
    // Without the library a viewer could not draw, and its first call would
    // end the host.
    std::string missing;
    if (!platform::libf3dLoadable(&missing)) {
        qDebug() << "[SolidPane]" << "Error creating viewer:" << missing.c_str();
        return nullptr;
    }
    // No exception may reach the host.
    try {
        if (!m_guards)
            m_guards = new GuardClient(this);
        return new SolidPane(parent, m_guards);
    } catch (const std::exception &error) {
        qDebug() << "[SolidPane]" << "Error creating viewer:" << error.what();
    } catch (...) {
        qDebug() << "[SolidPane]" << "Error creating viewer";
    }
    return nullptr;
}
