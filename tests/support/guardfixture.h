// What the guard's tests share: settings for a guard program, the two files
// they read (a cube, and a 3DS file whose reader never returns), and stand-in
// guard programs written as scripts.
#pragma once

#include "fixtures.h"
#include "guardclient.h"
#include "malformed.h"

#include <QDir>
#include <QFile>

namespace guardfixture {

inline GuardSettings settingsFor(const QString &program, int timeLimitSeconds = 30, qint64 memoryLimitMiB = 0)
{
    GuardSettings settings;
    settings.program = program;
    settings.timeLimitMs = timeLimitSeconds * 1000;
    settings.memoryLimitMiB = memoryLimitMiB;
    return settings;
}

struct Files
{
    QString cube;
    QString hang; // a chunk length past the end sends the 3DS reader seeking for ever
    bool written() const { return !cube.isEmpty() && !hang.isEmpty(); }
};

inline Files write(const QString &folder)
{
    const QDir dir(folder);
    return {fixtures::writeAsciiStlCube(dir.filePath("cube.stl")),
            malformed::writeOpeningNoise(dir.filePath("hang.3ds"), 7)};
}

// `body` written as an executable file; empty when it could not be written.
inline QString writeProgram(const QString &path, const QByteArray &body)
{
    const QString written = fixtures::writeBytes(path, body);
    if (!written.isEmpty())
        QFile::setPermissions(written, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return written;
}

} // namespace guardfixture
