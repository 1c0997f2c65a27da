// The thumbnailer is itself a throw-away process of the file manager, so it
// reads under the settings' guard limits applied to itself: an allocation
// beyond the memory limit, or a read past the time limit, ends it with the
// reason on standard error and exit status 1.
#pragma once

#include <QString>
#include <QtGlobal>

namespace ownlimits {

// Puts this process under `memoryLimitMiB` and `timeLimitMs` (0: none). The
// reasons start with `prefix` ("solidpane-thumbnailer: FILE: "); `leftover`
// (a folder of the process's own) is removed before a limit ends it. Call
// once; false when the memory limit cannot be set.
bool apply(qint64 memoryLimitMiB, int timeLimitMs, const QString &prefix, const QString &leftover);

} // namespace ownlimits
