// Looking up a named child in a widget tree from a test: a missing name is a
// broken fixture, so it stops the test program with the name.
#pragma once

#include <QObject>
#include <QString>

template <typename T>
T *childNamed(const QObject &root, const char *name)
{
    T *found = root.findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no child named %s", name);
    return found;
}
