/*
 * Turns the way a reading process ended into a log text and into a refusal for the file. Both
 * functions take the same three values, and refusalOnExit puts the text from describeGuardExit
 * into the refusals that need an explanation. Outside Windows, the signal table serves both: it
 * gives the names and separates faults of the reader from endings imposed on it.
 */
#include "readerexit.h"

#include "guardprotocol.h"

#include <csignal>

namespace {

struct SignalRow
{
    int number;
    const char *name;
    bool crash; // raised by a fault of the reader itself
};
const SignalRow signalRows[] = {
    {SIGSEGV, "SIGSEGV", true}, {SIGABRT, "SIGABRT", true}, {SIGFPE, "SIGFPE", true}, {SIGILL, "SIGILL", true},
#ifndef Q_OS_WIN
    {SIGBUS, "SIGBUS", true},   {SIGSYS, "SIGSYS", true},   {SIGTRAP, "SIGTRAP", true},
    {SIGKILL, "SIGKILL", false}, {SIGTERM, "SIGTERM", false}, {SIGXCPU, "SIGXCPU", false},
#endif
};

const SignalRow *signalRow(int number)
{
    for (const SignalRow &row : signalRows)
        if (row.number == number)
            return &row;
    return nullptr;
}

} // namespace

QString describeGuardExit(QProcess::ExitStatus status, int exitCode, qint64 memoryLimitMiB)
{
    if (status == QProcess::CrashExit) {
#ifdef Q_OS_WIN
        // A Windows exception code has its top bit set and is negative as an int; the unsigned
        // cast keeps it at eight hex digits, such as 0xc0000005.
        return QStringLiteral("ended by exception 0x%1").arg(quint32(exitCode), 8, 16, QLatin1Char('0'));
#else
        // After a crash exit on POSIX, QProcess gives the signal number as the exit code.
        if (const SignalRow *known = signalRow(exitCode))
            return QStringLiteral("ended by signal %1 (%2)").arg(exitCode).arg(QLatin1String(known->name));
        return QStringLiteral("ended by signal %1").arg(exitCode);
#endif
    }
    if (exitCode == guardprotocol::memoryExitCode)
        return QStringLiteral("memory limit of %1 MiB exceeded").arg(memoryLimitMiB);
    return QStringLiteral("ended with status %1").arg(exitCode);
}

LoadRefusal refusalOnExit(QProcess::ExitStatus status, int exitCode, qint64 memoryLimitMiB)
{
    const QString how = describeGuardExit(status, exitCode, memoryLimitMiB);
    // The exit status must be checked too, since after a crash the same number would be a signal
    // or exception code.
    if (status == QProcess::NormalExit && exitCode == guardprotocol::memoryExitCode)
        return LoadRefusal::of(LoadRefusal::Cause::MemoryLimit, QString(), memoryLimitMiB);
#ifndef Q_OS_WIN
    if (status == QProcess::CrashExit) {
        const SignalRow *known = signalRow(exitCode);
        // A signal missing from the table counts as an ending from outside, just like SIGKILL, so
        // the file is not blamed.
        if (!known || !known->crash)
            return LoadRefusal::of(LoadRefusal::Cause::GuardUnavailable,
                           QStringLiteral("the guard program was %1 while it read the file").arg(how));
    }
#endif
    return LoadRefusal::of(LoadRefusal::Cause::ReaderCrashed, how);
}

