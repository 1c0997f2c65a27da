#include "loadrefusal.h"

#include <QCoreApplication>

namespace {

using Cause = LoadRefusal::Cause;

// What the user's text puts in its place holder.
enum class Fill { Nothing, Detail, LimitMiB, LimitSeconds };

// One cause: what fills a text's %1, the log's text (fixed English), the
// user's text (translated) and its form without a detail, and whether the
// cause belongs to the file. A text without %1 takes no fill.
struct CauseText
{
    Cause cause;
    Fill fill;
    const char *log;
    const char *user;
    const char *userWithoutDetail; // for Fill::Detail when there is none; null: the same text
    bool ownedByFile;
};

// The setting names are the keys of solidpane.ini, which users edit by hand.
const CauseText causeTexts[] = {
    {Cause::Missing, Fill::Nothing, "no such file", QT_TRANSLATE_NOOP("LoadRefusal", "There is no such file."),
     nullptr, false},
    {Cause::NotAFile, Fill::Nothing, "not a regular file", QT_TRANSLATE_NOOP("LoadRefusal", "This is not a file."),
     nullptr, false},
    {Cause::Unreadable, Fill::Nothing, "not readable",
     QT_TRANSLATE_NOOP("LoadRefusal", "You have no permission to read this file."), nullptr, false},
    {Cause::Empty, Fill::Nothing, "the file is empty", QT_TRANSLATE_NOOP("LoadRefusal", "The file is empty."),
     nullptr, false},
    {Cause::UnsupportedExtension, Fill::Detail, "no reader for the extension .%1",
     QT_TRANSLATE_NOOP("LoadRefusal", "This build of the 3D library has no reader for .%1 files."),
     QT_TRANSLATE_NOOP("LoadRefusal", "This build of the 3D library has no reader for files without an extension."),
     true},
    {Cause::UnsupportedContent, Fill::Nothing, "no reader recognises the content",
     QT_TRANSLATE_NOOP("LoadRefusal", "The content is not a format the 3D library reads."), nullptr, true},
    // The library's own text is for the log: it advises its own options
    // ("skip content check", "force reader"), which a user cannot set here.
    {Cause::LibraryError, Fill::Detail, "the library could not read it: %1",
     QT_TRANSLATE_NOOP("LoadRefusal", "The 3D library could not read this file. It may be damaged, or made in a "
                                      "way the library does not read."),
     nullptr, true},
    {Cause::NamedNotAFile, Fill::Detail, "names %1, which is not a regular file",
     QT_TRANSLATE_NOOP("LoadRefusal", "The file names %1, which is not a regular file (a pipe or a device): "
                                      "reading it could hang."),
     nullptr, false},
    {Cause::ReaderCrashed, Fill::Detail, "%1",
     QT_TRANSLATE_NOOP("LoadRefusal", "The reader crashed on this file. It may be damaged, or use a variant "
                                      "the reader does not handle."),
     nullptr, true},
    {Cause::MemoryLimit, Fill::LimitMiB, "memory limit of %1 MiB exceeded",
     QT_TRANSLATE_NOOP("LoadRefusal", "Reading this file needs more than %1 MiB (guard_memory_limit_mib in "
                                      "solidpane.ini)."),
     nullptr, true},
    {Cause::TimeLimit, Fill::LimitSeconds, "time limit of %1 s exceeded",
     QT_TRANSLATE_NOOP("LoadRefusal", "Reading this file took longer than %1 s (guard_time_limit_seconds in "
                                      "solidpane.ini)."),
     nullptr, false},
    {Cause::DrawingMemoryLimit, Fill::LimitMiB, "drawing it exceeds the memory limit of %1 MiB",
     QT_TRANSLATE_NOOP("LoadRefusal", "Drawing it needs more than %1 MiB (guard_memory_limit_mib)"), nullptr, true},
    {Cause::DrawingTimeLimit, Fill::LimitSeconds, "drawing it exceeds the time limit of %1 s",
     QT_TRANSLATE_NOOP("LoadRefusal", "Drawing it took longer than %1 s (guard_time_limit_seconds)"), nullptr, false},
    {Cause::KeptChanging, Fill::Nothing, "the file changed while it was being read",
     QT_TRANSLATE_NOOP("LoadRefusal", "The file kept changing while it was read."), nullptr, false},
    {Cause::GuardUnavailable, Fill::Detail, "the guard cannot judge files: %1 (guard_enabled=false reads without it)",
     QT_TRANSLATE_NOOP("LoadRefusal", "The file guard could not judge this file (%1). With guard_enabled=false in "
                                      "solidpane.ini, files are read without it."),
     QT_TRANSLATE_NOOP("LoadRefusal", "The file guard could not judge this file. With guard_enabled=false in "
                                      "solidpane.ini, files are read without it."),
     false},
    {Cause::EngineFailed, Fill::Nothing, "the 3D engine could not be made",
     QT_TRANSLATE_NOOP("LoadRefusal", "The 3D engine could not start."), nullptr, false},
};

const CauseText *textsOf(Cause cause)
{
    for (const CauseText &entry : causeTexts)
        if (entry.cause == cause)
            return &entry;
    return nullptr;
}

QString translated(const char *text)
{
    return QCoreApplication::translate("LoadRefusal", text);
}

} // namespace

QString LoadRefusal::filled(const QString &text) const
{
    const CauseText *entry = textsOf(cause);
    if (!entry || !text.contains(QLatin1String("%1")))
        return text;
    switch (entry->fill) {
    case Fill::Nothing:
        break;
    case Fill::Detail:
        return text.arg(detail);
    case Fill::LimitMiB:
        return text.arg(limit);
    case Fill::LimitSeconds:
        return text.arg(QString::number(double(limit) / 1000.0));
    }
    return text;
}

QString LoadRefusal::logText() const
{
    const CauseText *entry = textsOf(cause);
    return entry ? filled(QString::fromLatin1(entry->log)) : QString();
}

QString LoadRefusal::userText() const
{
    const CauseText *entry = textsOf(cause);
    if (!entry)
        return QString();
    if (entry->fill == Fill::Detail && detail.isEmpty() && entry->userWithoutDetail)
        return translated(entry->userWithoutDetail);
    return filled(translated(entry->user));
}

bool LoadRefusal::belongsToFile() const
{
    const CauseText *entry = textsOf(cause);
    return entry && entry->ownedByFile;
}
