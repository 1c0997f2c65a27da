#include "loadrefusal.h"

QString LoadRefusal::logText() const
{
    switch (cause) {
    case Cause::None:
        return QString();
    case Cause::Missing:
        return QStringLiteral("no such file");
    case Cause::NotAFile:
        return QStringLiteral("not a regular file");
    case Cause::Unreadable:
        return QStringLiteral("not readable");
    case Cause::Empty:
        return QStringLiteral("the file is empty");
    case Cause::UnsupportedExtension:
        return QStringLiteral("no reader for the extension .%1").arg(detail);
    case Cause::UnsupportedContent:
        return QStringLiteral("no reader recognises the content");
    case Cause::LibraryError:
        return QStringLiteral("the library could not read it: %1").arg(detail);
    case Cause::ReaderCrashed:
        return detail;
    case Cause::MemoryLimit:
        return QStringLiteral("memory limit of %1 MiB exceeded").arg(limit);
    case Cause::TimeLimit:
        return QStringLiteral("time limit of %1 s exceeded").arg(double(limit) / 1000.0);
    case Cause::KeptChanging:
        return QStringLiteral("the file changed while it was being read");
    case Cause::GuardUnavailable:
        return QStringLiteral("the guard cannot judge files: %1 (guard_enabled=false reads without it)").arg(detail);
    }
    return QString();
}

bool LoadRefusal::belongsToFile() const
{
    switch (cause) {
    case Cause::UnsupportedExtension:
    case Cause::UnsupportedContent:
    case Cause::LibraryError:
    case Cause::ReaderCrashed:
    case Cause::MemoryLimit:
        return true;
    default:
        return false;
    }
}
