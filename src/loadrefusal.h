// Why a file is not shown: the cause as the guard client and the 3D view know
// it, with what the log line and the user's text need. Qt Core only.
#pragma once

#include <QString>
#include <QtGlobal>

struct LoadRefusal
{
    enum class Cause {
        None,
        // Found by the view's own checks before anything reads the file.
        Missing,    // no such file
        NotAFile,   // a folder or another kind of entry
        Unreadable, // no permission to read it
        Empty,      // 0 bytes
        // Found by the library, in the guard.
        UnsupportedExtension, // detail: the file's suffix
        UnsupportedContent,   // no reader recognises the content
        LibraryError,         // detail: the library's own text
        NamedNotAFile,        // detail: the entry the file names that is not a regular file
        ReaderCrashed,        // detail: how the reader ended ("ended by signal 11 (SIGSEGV)")
        MemoryLimit,          // limit: MiB
        TimeLimit,            // limit: milliseconds
        // Read, but its first frame is beyond the guard's limits.
        DrawingMemoryLimit, // limit: MiB
        DrawingTimeLimit,   // limit: milliseconds
        // Not the file's doing.
        KeptChanging,     // the file changed again each time it was judged
        GuardUnavailable, // detail: why the guard cannot judge files
        EngineFailed,     // the 3D engine could not be made
    };

    Cause cause = Cause::None;
    QString detail;
    qint64 limit = 0;

    // A refusal for `cause`, with what its texts fill in.
    static LoadRefusal of(Cause cause, const QString &detail = QString(), qint64 limit = 0)
    {
        LoadRefusal refusal;
        refusal.cause = cause;
        refusal.detail = detail;
        refusal.limit = limit;
        return refusal;
    }

    bool isRefused() const { return cause != Cause::None; }
    // The reason as the log names it (fixed English text).
    QString logText() const;
    // The reason in a user's words (translated in the context "LoadRefusal").
    QString userText() const;
    // Whether the cause belongs to the file under the current limits, so that
    // a later preview of the unchanged file may be refused from memory.
    bool belongsToFile() const;

private:
    // `text` with its %1 filled from the detail or the limit, as the cause has it.
    QString filled(const QString &text) const;
};
