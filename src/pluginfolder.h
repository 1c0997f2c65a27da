// Where the programs that come with the plugin (the preview host, the
// thumbnailer) find the plugin's folder: beside themselves, in the installed
// layout, or in the build tree. The folder holds the plugin file, its guard
// and its settings file.
#pragma once

#include <QString>
#include <QStringList>

namespace pluginfolder {

// The plugin file's name on this platform.
QString pluginFileName();

// The folders to look in, relative to a program's own folder, in order.
QStringList candidates();

// The first candidate below `programFolder` that holds the plugin file, as an
// absolute path; empty when none does.
QString find(const QString &programFolder);

} // namespace pluginfolder
