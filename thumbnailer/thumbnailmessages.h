// What the thumbnailer's two processes say on standard error: one line per
// refusal, in the words of someone who asked a file manager for a thumbnail
// (the library's own text, with its advice for the library's users, only
// under --verbose).
#pragma once

#include "loadrefusal.h"

#include <QString>

namespace thumbnailmessages {

extern const char *const program; // "solidpane-thumbnailer"

// "solidpane-thumbnailer: TEXT"
void say(const QString &text);
// "solidpane-thumbnailer: FILE: no thumbnail: TEXT"
void refuse(const QString &file, const QString &text);

// A refusal's text: its user's text, but for the time limit, which is the
// thumbnailer's own setting.
QString textOf(const LoadRefusal &refusal);

} // namespace thumbnailmessages
