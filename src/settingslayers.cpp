#include "settingslayers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace settingslayers {

namespace {

// The keys of `from` that `into` lacks, set in `into` (in memory until it
// is synced).
void fillMissing(QSettings &into, const QString &from)
{
    if (!QFileInfo(from).isFile())
        return;
    const QSettings source(from, QSettings::IniFormat);
    for (const QString &key : source.allKeys())
        if (!into.contains(key))
            into.setValue(key, source.value(key));
}

} // namespace

QString userFile(const QProcessEnvironment &environment)
{
    QString base = environment.value(QStringLiteral("XDG_CONFIG_HOME"));
    if (!QDir::isAbsolutePath(base))
        base = environment.value(QStringLiteral("HOME"), QDir::homePath()) + QStringLiteral("/.config");
    return QDir::cleanPath(base + QStringLiteral("/solidpane/solidpane.ini"));
}

bool isWritable(const QString &path)
{
    const QFileInfo file(path);
    if (file.exists())
        return file.isFile() && file.isWritable();
    const QFileInfo folder(file.absolutePath());
    return folder.isDir() && folder.isWritable();
}

bool isPackaged(const QString &path)
{
    // By the folder's real place: /lib is /usr/lib on a merged system.
    const QFileInfo folder(QFileInfo(path).absolutePath());
    const QString real = folder.exists() ? folder.canonicalFilePath() : QDir::cleanPath(folder.absoluteFilePath());
    return real == QLatin1String("/usr") || real.startsWith(QLatin1String("/usr/"));
}

Layers layersFor(const QString &defaultsFile)
{
    if (isWritable(defaultsFile) && !isPackaged(defaultsFile))
        return {defaultsFile, QString()};
    return {defaultsFile, userFile()};
}

QSettings *open(const Layers &layers, QObject *parent)
{
    if (layers.user.isEmpty())
        return new QSettings(layers.defaults, QSettings::IniFormat, parent);
    auto *settings = new QSettings(layers.user, QSettings::IniFormat, parent);
    fillMissing(*settings, layers.defaults);
    return settings;
}

std::unique_ptr<QSettings> openForReading(const Layers &layers, const QString &scratchFolder)
{
    // Unchanged, a QSettings never writes its file.
    if (layers.user.isEmpty() || !QFileInfo(layers.user).isFile())
        return std::make_unique<QSettings>(layers.defaults, QSettings::IniFormat);
    const QString merged = QDir(scratchFolder).filePath(QStringLiteral("solidpane.ini"));
    QFile::remove(merged);
    {
        QSettings copy(merged, QSettings::IniFormat);
        const QSettings user(layers.user, QSettings::IniFormat);
        for (const QString &key : user.allKeys())
            copy.setValue(key, user.value(key));
        fillMissing(copy, layers.defaults);
    }
    return std::make_unique<QSettings>(merged, QSettings::IniFormat);
}

} // namespace settingslayers
