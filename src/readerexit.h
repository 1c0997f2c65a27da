// How a process that read a file ended, for the log, and what that says of
// the file: the plugin's guard and the thumbnailer's reading process end the
// same ways. Qt Core only.
#pragma once

#include "loadrefusal.h"

#include <QProcess>
#include <QString>

// How a guard that was reading ended, for the log.
QString describeGuardExit(QProcess::ExitStatus status, int exitCode, qint64 memoryLimitMiB);
// What that end says of the file: a crash of the reader or its memory limit
// belong to the file; a guard ended from outside does not.
LoadRefusal refusalOnExit(QProcess::ExitStatus status, int exitCode, qint64 memoryLimitMiB);
