// Files whose names are bytes that are not UTF-8, which Qt's file classes
// cannot name: made by renaming a file written under a plain name, removed
// by their bytes, and handed to a program on its command line as those bytes.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace bytenamed {

// Renames `file` to `path`; `path`, or empty when that failed.
QByteArray renamedTo(const QString &file, const QByteArray &path);

// Makes the folder `path`; whether it is there now.
bool makeFolder(const QByteArray &path);

// Removes `folder` with everything in it, links and not what they point to.
bool removeTree(const QString &folder);

// Arguments for /bin/sh that run `program` with `arguments` and then `last`
// as one more argument, byte for byte: QProcess passes text only, the
// shell's printf writes any byte from its octal escape.
QStringList shellArguments(const QString &program, const QStringList &arguments, const QByteArray &last);

} // namespace bytenamed
