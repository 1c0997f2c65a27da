// The guard's settings as the settings file has them: whether it is on, the
// program, and the limits it reads under. Qt Core only, so that every program
// that reads the settings file (the plugin, the thumbnailer) can share it.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

class QSettings;

struct GuardSettings
{
    bool enabled = true;
    QString program;           // the guard executable
    qint64 memoryLimitMiB = 0; // 0: no limit
    int timeLimitMs = 0;
    // What was brought into range while reading the file, one line each (not compared).
    QStringList adjusted;

    bool operator==(const GuardSettings &other) const;
    bool operator!=(const GuardSettings &other) const { return !(*this == other); }
};

namespace guardsettings {

// The keys of the settings file.
extern const char *const enabledKey;
extern const char *const memoryLimitKey;
extern const char *const timeLimitKey;

// Half of the installed memory: a file that needs more in the reader cannot
// also be shown by the host. 4 GiB when the system does not say.
qint64 defaultMemoryLimitMiB();
// The guard starts under 16 MiB and reads a small mesh under 24 MiB; a
// smaller limit than this would refuse ordinary files.
constexpr qint64 minimumMemoryLimitMiB = 256;
// The installed memory (1 TiB when the system does not say): a larger limit is none.
qint64 maximumMemoryLimitMiB();
constexpr int defaultTimeLimitSeconds = 20;
constexpr int maximumTimeLimitSeconds = 3600;

// The guard program in a folder (the plugin's own); empty for no folder.
QString programIn(const QString &folder);

// The settings from the file. A value that is not a whole number above 0
// takes its default; a whole number outside the range that works is brought
// to its nearer end, with a line in `adjusted`.
GuardSettings read(const QSettings &settings, const QString &program);

} // namespace guardsettings

