// The settings as layers: the file beside the plugin holds the defaults and,
// where it can be written, the user's choices too; where it cannot (an
// install under /usr), the user's own file lies over it and takes the
// choices. The plugin, the preview host and the thumbnailer open their
// settings here. Qt Core only.
#pragma once

#include <QProcessEnvironment>
#include <QSettings>
#include <QString>

#include <memory>

class QObject;

namespace settingslayers {

// The user's file: solidpane/solidpane.ini in $XDG_CONFIG_HOME (used only
// when absolute, as the XDG rules say), else in ~/.config.
QString userFile(const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());

// Whether settings can be written at `path`: the file is writable, or it is
// missing and its folder exists and is writable.
bool isWritable(const QString &path);

// Whether `path` lies below /usr, in a folder of the system's packages: no
// one's choices go there, root's neither, or they would become every new
// user's defaults in a file that no package owns.
bool isPackaged(const QString &path);

struct Layers
{
    QString defaults; // the file beside the plugin
    QString user;     // empty: the defaults file is also the one written
};

// The layers for the file beside the plugin: that file alone when it can be
// written (as on Windows) and is not a package's, else the user's file over it.
Layers layersFor(const QString &defaultsFile);

// Settings to read and write, owned by `parent`. With a user layer, the
// values of the defaults file that the user's file lacks are read into it,
// so a user's file, once written, holds the defaults it started from.
QSettings *open(const Layers &layers, QObject *parent);

// The same values, for reading only: neither layer is ever written, and no
// file or folder is made outside `scratchFolder` (an existing folder of the
// caller's), which holds the merged copy when the user's file exists. A
// user's file that does not exist is no layer.
std::unique_ptr<QSettings> openForReading(const Layers &layers, const QString &scratchFolder);

} // namespace settingslayers
