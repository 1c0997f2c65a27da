// What the thumbnailer takes from the plugin's settings: the guard's memory
// limit (only while the guard is on), its own time limit, and the up axis.
// Qt Core only.
#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace thumbnailsettings {

extern const char *const timeLimitKey; // "thumbnail_time_limit_seconds"

// A file manager asks for the thumbnails of a whole folder, one file after
// another, while the user scrolls: a file that hangs must not hold the rest
// for the viewer's 20 s. A thumbnail of an ordinary model takes about a
// second here, the largest models the guard reads in time a few seconds.
constexpr int defaultTimeLimitSeconds = 10;
constexpr int maximumTimeLimitSeconds = 3600;

struct Settings
{
    qint64 memoryLimitMiB = 0; // 0: none (the guard switched off)
    int timeLimitMs = defaultTimeLimitSeconds * 1000;
    QString upDirection;
    // What was brought into range, one line each.
    QStringList adjusted;
};

// The values from `settings`. A time limit that is not a whole number above 0
// takes its default; one above the maximum is brought down to it.
Settings read(const QSettings &settings);

// The settings as the plugin reads them, never written: the file beside the
// plugin in `pluginFolder` with the user's over it. In GNOME's sandbox the
// user's file is not there: the defaults alone. `scratchFolder`, a folder of
// the caller's, holds the merged copy.
Settings readFor(const QString &pluginFolder, const QString &scratchFolder);

} // namespace thumbnailsettings
