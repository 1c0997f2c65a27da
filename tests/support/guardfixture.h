// What the guard's tests share: settings for a guard program, the two files
// they read (a cube, and a 3DS file whose reader never returns), and stand-in
// guard programs written as scripts.
#pragma once

#include "fixtures.h"
#include "guardclient.h"
#include "malformed.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <fcntl.h>

namespace guardfixture {

// The tests' guard client, shared by the views a test makes, as the plugin's
// viewers share the plugin's.
inline GuardClient &client()
{
    static GuardClient *shared = new GuardClient(QCoreApplication::instance());
    return *shared;
}

} // namespace guardfixture

// What tests see of the guard client beyond its interface: the running
// guard's process id (0 when none) and its spare's, whether it is reading a request (one that holds a ticket), how many
// guards were started and requests written to them, the soon judgements not
// decided yet, and forgetting every verdict.
class GuardClientTestAccess
{
public:
    static qint64 processId()
    {
        const GuardClient &client = guardfixture::client();
        return client.m_process ? client.m_process->processId() : 0;
    }
    static qint64 spareProcessId()
    {
        const GuardClient &client = guardfixture::client();
        return client.m_spare ? client.m_spare->processId() : 0;
    }
    static bool isReading() { return guardfixture::client().m_current.has_value(); }
    static bool isReadingFor(quint64 ticket)
    {
        const GuardClient &client = guardfixture::client();
        return client.m_current && client.m_current->tickets.contains(ticket);
    }
    static int startCount() { return guardfixture::client().m_starts; }
    static int readCount() { return guardfixture::client().m_reads; }
    static int soonCount() { return int(guardfixture::client().m_soon.size()); }
    static bool isIdle() { return !isReading() && guardfixture::client().m_queue.empty(); }
    static void forgetVerdicts() { guardfixture::client().m_verdicts.clear(); }
};

namespace guardfixture {

inline GuardSettings settingsFor(const QString &program, int timeLimitSeconds = 30, qint64 memoryLimitMiB = 0)
{
    GuardSettings settings;
    settings.program = program;
    settings.timeLimitMs = timeLimitSeconds * 1000;
    settings.memoryLimitMiB = memoryLimitMiB;
    return settings;
}

// The guard switched off, as the settings switch it off: tests of the view's
// own loading read every file in the test's process.
inline void switchOff()
{
    GuardSettings settings;
    settings.enabled = false;
    guardfixture::client().configure(settings);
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

// The bytes of a PLY file that crashes its reader (it reads past its points),
// and of a good point cloud of exactly the same size.
struct SameSizePly
{
    QByteArray crash;
    QByteArray good;
};
inline SameSizePly sameSizePly(const QString &folder)
{
    SameSizePly pair;
    QFile crash(malformed::writeOpeningNoise(QDir(folder).filePath("crash-source.ply"), 11));
    QFile good(fixtures::writePlyPointCloud(QDir(folder).filePath("good-source.ply"), 100));
    if (!crash.open(QIODevice::ReadOnly) || !good.open(QIODevice::ReadOnly))
        return pair;
    pair.crash = crash.readAll();
    pair.good = good.readAll();
    // The header's comment takes up the difference.
    const int missing = int(pair.crash.size() - pair.good.size());
    const int comment = pair.good.indexOf("format ");
    if (missing < 10 || comment < 0)
        return SameSizePly();
    pair.good.insert(comment, "comment " + QByteArray(missing - 9, 'x') + "\n");
    return pair;
}

// Writes `bytes` over the file in place (the same inode), then sets its
// access and modification times back to what they were, to the nanosecond,
// as `cp -p` and `rsync -t` do. Only the change time tells.
inline bool overwriteKeepingTimes(const QString &path, const QByteArray &bytes)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat before {};
    if (::stat(name.constData(), &before) != 0)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    return ::utimensat(AT_FDCWD, name.constData(), times, 0) == 0;
}

// How long a guard at idle priority may take to end once it is killed: it
// runs its exit only when the machine gives it time (seconds on one busy core).
constexpr int idleGuardEndMs = 30000;

// Whether the process `pid` has ended and was reaped.
inline bool processGone(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    return !stat.open(QIODevice::ReadOnly);
}

// How the threads of process `pid` are scheduled, from /proc: how many there
// are, and how many run at the lowest priority there is (SCHED_IDLE, or nice
// 19 where that is what the system gave).
struct Scheduling
{
    int threads = 0;
    int lowest = 0;
    bool allLowest() const { return threads > 0 && lowest == threads; }
    bool noneLowest() const { return threads > 0 && lowest == 0; }
};
inline Scheduling schedulingOf(qint64 pid)
{
    constexpr int schedIdle = 5; // SCHED_IDLE in <sched.h>
    Scheduling seen;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(task + QStringLiteral("/stat")));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // After the name in parentheses: state is field 3, nice 19, policy 41.
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() <= 38)
            continue;
        ++seen.threads;
        if (fields[38].toInt() == schedIdle || fields[16].toInt() == 19)
            ++seen.lowest;
    }
    return seen;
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
