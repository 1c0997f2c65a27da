#include "loadrefusal.h"

#include <QCoreApplication>

namespace {

using Cause = LoadRefusal::Cause;

// What the user's text puts in its place holder.
enum class Fill { Nothing, Detail, LimitMiB, LimitSeconds };

struct UserText
{
    Cause cause;
    Fill fill;
    const char *text;
    const char *withoutDetail; // for Fill::Detail when there is none; null: the same text
};

// The setting names are the keys of solidpane.ini, which users edit by hand.
const UserText userTexts[] = {
    {Cause::Missing, Fill::Nothing, QT_TRANSLATE_NOOP("LoadRefusal", "There is no such file."), nullptr},
    {Cause::NotAFile, Fill::Nothing, QT_TRANSLATE_NOOP("LoadRefusal", "This is not a file."), nullptr},
    {Cause::Unreadable, Fill::Nothing, QT_TRANSLATE_NOOP("LoadRefusal", "You have no permission to read this file."),
     nullptr},
    {Cause::Empty, Fill::Nothing, QT_TRANSLATE_NOOP("LoadRefusal", "The file is empty."), nullptr},
    {Cause::UnsupportedExtension, Fill::Detail,
     QT_TRANSLATE_NOOP("LoadRefusal", "This build of the 3D library has no reader for .%1 files."),
     QT_TRANSLATE_NOOP("LoadRefusal", "This build of the 3D library has no reader for files without an extension.")},
    {Cause::UnsupportedContent, Fill::Nothing,
     QT_TRANSLATE_NOOP("LoadRefusal", "The content is not a format the 3D library reads."), nullptr},
    {Cause::LibraryError, Fill::Detail, QT_TRANSLATE_NOOP("LoadRefusal", "The 3D library could not read this file: %1"),
     QT_TRANSLATE_NOOP("LoadRefusal", "The 3D library could not read this file.")},
    {Cause::ReaderCrashed, Fill::Nothing,
     QT_TRANSLATE_NOOP("LoadRefusal", "The reader crashed on this file. It may be damaged, or use a variant "
                                      "the reader does not handle."),
     nullptr},
    {Cause::MemoryLimit, Fill::LimitMiB,
     QT_TRANSLATE_NOOP("LoadRefusal", "Reading this file needs more than %1 MiB (guard_memory_limit_mib in "
                                      "solidpane.ini)."),
     nullptr},
    {Cause::TimeLimit, Fill::LimitSeconds,
     QT_TRANSLATE_NOOP("LoadRefusal", "Reading this file took longer than %1 s (guard_time_limit_seconds in "
                                      "solidpane.ini)."),
     nullptr},
    {Cause::KeptChanging, Fill::Nothing, QT_TRANSLATE_NOOP("LoadRefusal", "The file kept changing while it was read."),
     nullptr},
    {Cause::GuardUnavailable, Fill::Detail,
     QT_TRANSLATE_NOOP("LoadRefusal", "The file guard could not judge this file (%1). With guard_enabled=false in "
                                      "solidpane.ini, files are read without it."),
     QT_TRANSLATE_NOOP("LoadRefusal", "The file guard could not judge this file. With guard_enabled=false in "
                                      "solidpane.ini, files are read without it.")},
    {Cause::EngineFailed, Fill::Nothing, QT_TRANSLATE_NOOP("LoadRefusal", "The 3D engine could not start."), nullptr},
};

QString translated(const char *text)
{
    return QCoreApplication::translate("LoadRefusal", text);
}

} // namespace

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
    case Cause::EngineFailed:
        return QStringLiteral("the 3D engine could not be made");
    }
    return QString();
}

QString LoadRefusal::userText() const
{
    for (const UserText &entry : userTexts) {
        if (entry.cause != cause)
            continue;
        switch (entry.fill) {
        case Fill::Nothing:
            return translated(entry.text);
        case Fill::Detail:
            if (detail.isEmpty() && entry.withoutDetail)
                return translated(entry.withoutDetail);
            return translated(entry.text).arg(detail);
        case Fill::LimitMiB:
            return translated(entry.text).arg(limit);
        case Fill::LimitSeconds:
            return translated(entry.text).arg(QString::number(double(limit) / 1000.0));
        }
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
