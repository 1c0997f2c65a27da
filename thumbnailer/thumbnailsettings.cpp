#include "thumbnailsettings.h"

#include "guardsettings.h"
#include "settingslayers.h"
#include "viewmode.h"

#include <QDir>

namespace thumbnailsettings {

const char *const timeLimitKey = "thumbnail_time_limit_seconds";

Settings read(const QSettings &settings)
{
    Settings result;
    // The guard's reader is all it takes of the guard settings; no program is run.
    const GuardSettings guard = guardsettings::read(settings, QString());
    result.adjusted = guard.adjusted.filter(QLatin1String(guardsettings::memoryLimitKey));
    if (guard.enabled)
        result.memoryLimitMiB = guard.memoryLimitMiB;

    bool whole = false;
    const qint64 seconds = settings.value(QLatin1String(timeLimitKey)).toString().trimmed().toLongLong(&whole);
    if (whole && seconds > maximumTimeLimitSeconds)
        result.adjusted << QStringLiteral("Setting %1=%2 is out of range, using %3")
                               .arg(QLatin1String(timeLimitKey))
                               .arg(seconds)
                               .arg(maximumTimeLimitSeconds);
    if (whole && seconds > 0)
        result.timeLimitMs = int(qMin<qint64>(seconds, maximumTimeLimitSeconds) * 1000);

    result.upDirection = viewmode::sanitize(
        viewmode::upDirections, settings.value(QStringLiteral("camera_up_direction"), QStringLiteral("+Y")).toString());
    return result;
}

Settings readFor(const QString &pluginFolder, const QString &scratchFolder)
{
    const std::unique_ptr<QSettings> settings = settingslayers::openForReading(
        settingslayers::layersFor(QDir(pluginFolder).filePath(QStringLiteral("solidpane.ini"))), scratchFolder);
    return read(*settings);
}

} // namespace thumbnailsettings
