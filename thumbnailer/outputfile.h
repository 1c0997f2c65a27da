// The thumbnail reaches the file the client named in place: tumbler makes the
// output file and reads it through the handle it keeps open, so a new file
// renamed over that path would leave it reading its own empty one.
#pragma once

#include <QByteArray>
#include <QString>

namespace outputfile {

// Writes `bytes` into `path`, the file itself: one that is there is truncated
// and filled (the same file, as a client holding it open sees it), a missing
// one is made. Only complete images are given, so a client never finds half
// of one unless the write itself fails; then a file this call made is
// removed and one that was there is left empty. False, with the reason, on a
// failure.
bool writeInPlace(const QString &path, const QByteArray &bytes, QString *error);

} // namespace outputfile
