#include "f3dplugin.h"

#include "solidpane.h"

#include <QDebug>

#include <exception>

ViewerBase *F3DPlugin::createViewer(QWidget *parent)
{
    // No exception may reach the host.
    try {
        return new SolidPane(parent);
    } catch (const std::exception &error) {
        qDebug() << "[SolidPane]" << "Error creating viewer:" << error.what();
    } catch (...) {
        qDebug() << "[SolidPane]" << "Error creating viewer";
    }
    return nullptr;
}
