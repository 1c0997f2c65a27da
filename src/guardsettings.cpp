#include "guardsettings.h"

#include "platform/platform.h"

#include <QDir>
#include <QSettings>

#include <cmath>
#include <optional>

namespace {

// A whole number above 0 from the settings file, if it is one.
std::optional<double> positiveWhole(const QVariant &value)
{
    bool ok = false;
    const double number = value.toString().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(number) || number < 1 || number != std::floor(number))
        return std::nullopt;
    return number;
}

// `key`'s value within [low, high]; the default when it is no whole number above 0.
qint64 limitFrom(const QSettings &settings, const char *key, qint64 fallback, qint64 low, qint64 high,
                 QStringList *adjusted)
{
    const QVariant value = settings.value(QLatin1String(key));
    const std::optional<double> number = positiveWhole(value);
    if (!number)
        return fallback;
    const qint64 clamped = *number < double(low) ? low : *number > double(high) ? high : qint64(*number);
    if (double(clamped) != *number)
        adjusted->append(QStringLiteral("Setting %1=%2 is out of range, using %3")
                             .arg(QLatin1String(key), value.toString().trimmed())
                             .arg(clamped));
    return clamped;
}

} // namespace

bool GuardSettings::operator==(const GuardSettings &other) const
{
    return enabled == other.enabled && program == other.program && memoryLimitMiB == other.memoryLimitMiB
        && timeLimitMs == other.timeLimitMs;
}

namespace guardsettings {

const char *const enabledKey = "guard_enabled";
const char *const memoryLimitKey = "guard_memory_limit_mib";
const char *const timeLimitKey = "guard_time_limit_seconds";

qint64 maximumMemoryLimitMiB()
{
    const std::uint64_t installed = platform::physicalMemory();
    return installed == 0 ? qint64(1) << 20 : qMax(minimumMemoryLimitMiB, qint64(installed >> 20));
}

qint64 defaultMemoryLimitMiB()
{
    const std::uint64_t installed = platform::physicalMemory();
    if (installed == 0)
        return 4096;
    return qMax<qint64>(1024, qint64(installed >> 21));
}

QString programIn(const QString &folder)
{
#ifdef Q_OS_WIN
    const QString name = QStringLiteral("solidpane-guard.exe");
#else
    const QString name = QStringLiteral("solidpane-guard");
#endif
    return folder.isEmpty() ? QString() : QDir(folder).filePath(name);
}

GuardSettings read(const QSettings &settings, const QString &program)
{
    GuardSettings result;
    result.program = program;
    const QVariant enabled = settings.value(QLatin1String(enabledKey));
    const QString enabledText = enabled.toString().trimmed().toLower();
    result.enabled = !(enabledText == QLatin1String("false") || enabledText == QLatin1String("0")
                       || enabledText == QLatin1String("off") || enabledText == QLatin1String("no"));
    result.memoryLimitMiB = limitFrom(settings, memoryLimitKey, defaultMemoryLimitMiB(), minimumMemoryLimitMiB,
                                      maximumMemoryLimitMiB(), &result.adjusted);
    result.timeLimitMs = int(limitFrom(settings, timeLimitKey, defaultTimeLimitSeconds, 1, maximumTimeLimitSeconds,
                                       &result.adjusted)
                             * 1000);
    return result;
}

} // namespace guardsettings

