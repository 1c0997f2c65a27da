// The thumbnail of one file from solidpane-thumbnailer, run as a process of
// its own: a reader that crashes ends that process, never KDE's thumbnail
// worker, and the program's Qt 6 stays out of this plugin's Qt 5. Qt Core
// and Gui (5 or 6).
#pragma once

#include <QImage>
#include <QString>

namespace thumbnailprocess {

// The program as installed beside this plugin's package (`installed`, an
// absolute path), else the first solidpane-thumbnailer on PATH; empty when
// there is none.
QString program(const QString &installed);

// The image `program` draws of `file` to fit `side` x `side`; a null image,
// with the reason (the program's own line when it gave one), when there is
// none. The program keeps its own time limit; `timeoutMs` only ends one that
// does not end at all.
QImage thumbnailOf(const QString &program, const QString &file, int side, int timeoutMs, QString *error);

} // namespace thumbnailprocess
