#include "f3dlib.h"

#include <f3d/engine.h>

#include <QFile>

namespace f3dlib {

namespace {
// Process-wide, used on the GUI thread only.
bool pluginsLoaded = false;
} // namespace

std::filesystem::path toFsPath(const QString &path)
{
#ifdef _WIN32
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

std::string libraryBytes(const QString &path)
{
#ifdef _WIN32
    return path.toStdString();
#else
    return QFile::encodeName(path).toStdString();
#endif
}

TestSeam &testSeam()
{
    static TestSeam seam;
    return seam;
}

void ensurePluginsLoaded()
{
    if (pluginsLoaded)
        return;
    f3d::engine::autoloadPlugins();
    pluginsLoaded = true;
}

} // namespace f3dlib
