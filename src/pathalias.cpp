#include "pathalias.h"

#include "platform/platform.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace f3d {
namespace workaround {

namespace {

constexpr int aliasAttempts = 64;
const char *const aliasFolder = "Skimo/autodel";

// The folder below `base` when it is one that only this user controls.
QString privateFolderBelow(const QString &base)
{
    if (base.isEmpty() || !QDir().mkpath(base))
        return QString();
    if (!platform::ensurePrivateFolder(QDir::cleanPath(base).toStdString(), aliasFolder))
        return QString();
    return QDir::cleanPath(base + QLatin1Char('/') + QLatin1String(aliasFolder));
}

} // namespace

QString normalizeLoadPath(const QString &path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    return QString::fromStdString(platform::shortPathOrSelf(absolute.toStdString()));
}

QString aliasFileName(const QFileInfo &info, int counter)
{
    const QString suffix = info.suffix().toLower();
    return QStringLiteral("skimo_f3d_%1%2")
        .arg(counter, 2, 10, QLatin1Char('0'))
        .arg(suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
}

QString tempAliasRoot()
{
    // A shared temporary folder another local user made, or can write to, could
    // swap the alias for another file: then a folder in the user's own cache.
    const QString shared = privateFolderBelow(QDir::tempPath());
    if (!shared.isEmpty())
        return shared;
    const QString own = privateFolderBelow(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation));
    qDebug() << "[SolidPane]" << "Alias folder not private, using:" << own;
    return own;
}

QString createAsciiAlias(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return QString();
    const QString root = tempAliasRoot();
    if (root.isEmpty())
        return QString();
    const std::string source = QDir::toNativeSeparators(info.absoluteFilePath()).toStdString();
    for (int counter = 0; counter < aliasAttempts; ++counter) {
        const QString candidate = QDir(root).filePath(aliasFileName(info, counter));
        if (QFileInfo::exists(candidate))
            continue;
        if (platform::linkOrCopy(source, QDir::toNativeSeparators(candidate).toStdString()))
            return candidate;
    }
    return QString();
}

} // namespace workaround
} // namespace f3d
