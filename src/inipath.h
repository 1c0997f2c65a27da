// Where the plugin's settings file lives: beside the plugin's own module file,
// with fallbacks for when that folder cannot be found.
#pragma once

#include <QString>

namespace inipath {

// The first usable folder of: the module's folder, the application's folder,
// and "Skimo" in the temporary folder; backslashes become slashes.
QString chooseFolder(const QString &moduleFolder, const QString &applicationFolder, const QString &tempFolder);

// `folder` (created with its parents; a failure is ignored) joined with `fileName`.
QString fileIn(const QString &folder, const QString &fileName);

} // namespace inipath
