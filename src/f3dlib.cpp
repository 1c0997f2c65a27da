#include "f3dlib.h"

#include <f3d/engine.h>

#include <QFile>
#include <QSet>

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

void ensurePluginsLoaded()
{
    if (pluginsLoaded)
        return;
    f3d::engine::autoloadPlugins();
    pluginsLoaded = true;
}

bool hasReaderFor(const QString &suffix)
{
    // Process-wide, filled once on the GUI thread: the readers do not change.
    static std::optional<QSet<QString>> extensions;
    if (!extensions) {
        try {
            ensurePluginsLoaded();
            QSet<QString> known;
            for (const f3d::engine::readerInformation &reader : f3d::engine::getReadersInfo())
                for (const std::string &extension : reader.Extensions)
                    known.insert(QString::fromStdString(extension).toLower());
            extensions = known;
        } catch (...) {
            return true;
        }
    }
    return extensions->contains(suffix);
}

} // namespace f3dlib
