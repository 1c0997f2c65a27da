// File names as Linux keeps them: bytes, not always valid UTF-8. Qt's text of
// such a name opens nothing, so the preview host hands on a link to the file
// with a readable name, in a private folder that goes with the process.
// Windows names are UTF-16 and reach Qt whole: there paths pass unchanged.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class QUrl;

namespace bytenames {

// `name` as people read it: Qt's text of it, each byte that is no part of
// valid UTF-8 shown as U+FFFD, as Qt's file dialog and the file managers show
// it. An escape such as \xFF would keep two such names apart, but the library
// takes a backslash in a path for a folder separator. Names shown alike stay
// two files: each has its own link, and a folder's order puts them by bytes.
QString readable(const QByteArray &name);

// Whether Qt's text of `path` (QFile::decodeName) encodes back to `path`.
bool survives(const QByteArray &path);

// A path that Qt opens as the file or folder `path` (bytes, absolute or from
// the current folder): Qt's text of it when that survives, else a path in the
// private folder through a link to the last part that does not survive (the
// file, or the folder holding the rest), the link named readable(). The same
// target always gets the same link. Empty when the link cannot be made.
QString openable(const QByteArray &path);

// The bytes of the file that `path` (one of openable()'s, or any) names.
QByteArray bytesOf(const QString &path);

// `path` for printed lines: the path the user gave or listed, readable().
QString shown(const QString &path);

// openable() of the folder that holds the file `path` names.
QString folderOf(const QString &path);

// The local file of a dropped URL, openable(); empty for other URLs.
QString localFile(const QUrl &url);

// The readable regular files of `folder` (and links to such) whose readable
// name `wanted` takes, as absolute openable() paths in no particular order.
// Hidden files are left out.
QStringList files(const QString &folder, const std::function<bool(const QString &name)> &wanted);

// The private folder of the links, empty until the first one is made.
QString linkFolder();

} // namespace bytenames
