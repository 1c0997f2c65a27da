#include "host/dllpath.h"

#include "platform/platform.h"

#include <QDebug>

namespace skimo {

namespace {
// Internal linkage: its address lies in whichever module compiled this file.
void moduleAnchor() {}
} // namespace

QString getDLLPath()
{
    const platform::Result folder = platform::moduleFolder(reinterpret_cast<const void *>(&moduleAnchor));
    if (!folder.ok()) {
        qDebug() << Q_FUNC_INFO << folder.error;
        return QString();
    }
    return QString::fromStdString(folder.value);
}

} // namespace skimo
