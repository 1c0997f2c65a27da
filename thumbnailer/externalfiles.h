// The files a model names besides itself (a glTF's buffers and images, an
// OBJ's material libraries) that cannot be read. GNOME's thumbnail sandbox
// shows a thumbnailer only the file itself, so there these are missing, and
// the thumbnailer says so rather than fail without a reason.
#pragma once

#include <QString>
#include <QStringList>

namespace externalfiles {

// The separate files `model` refers to that are not readable, as written in
// the model; empty for other formats, embedded data or a file that does not parse.
QStringList unreadable(const QString &model);

} // namespace externalfiles
