// Desktop entry files (the preview host's .desktop file, the .thumbnailer
// file) read as the desktop reads them, and an Exec line turned into the
// arguments a file manager runs, as freedesktop file managers do it.
#pragma once

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>

namespace desktopentry {

// The keys of `group` ("Desktop Entry", "Thumbnailer Entry") with their
// values' escapes (\s \n \t \r \\) resolved; empty when the file or the group
// is missing.
QMap<QString, QString> read(const QString &path, const QString &group);

// The arguments of an Exec line: split at spaces outside double quotes
// (inside them \" \` \$ \\ stand for the character), each field code %x of
// `fields` replaced by its value within its argument, %% by %. An argument
// that is a field code alone and whose value is empty is left out, as file
// managers do for a %f without a file.
QStringList substitute(const QString &exec, const QHash<QChar, QString> &fields);

} // namespace desktopentry
