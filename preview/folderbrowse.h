// Stepping through a folder in the preview host, as plain functions: which
// files of a folder it previews and in which order (a file manager's natural
// order), where a step lands at the ends, which keys step, and the window
// title that shows the file's place.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace folderbrowse {

// Negative, zero or positive as `a` sorts before, with or after `b` in a file
// manager: by the default locale's collation with numbers by value ("part2"
// before "part10", "file.stl" before "file2.stl") and without case; names
// equal so keep a fixed order. Transitive, as sorting needs.
int naturalCompare(const QString &a, const QString &b);

// The files of `folder` whose extension (any case) is one of `formats`, as
// absolute paths that open them (bytenames::openable) in natural order of
// their names. Folders, hidden files and everything else are left out.
QStringList previewableFiles(const QString &folder, const QStringList &formats);

// What the preview host steps through, and where it starts.
struct Listing
{
    QStringList files;
    int index = -1; // -1: nothing to show
};

// For a folder: its previewable files from the first. For a file: the
// previewable files of its folder, at the file (which is put in its place
// when the folder listing leaves it out, a hidden file say).
Listing listingFor(const QString &fileOrFolder, const QStringList &formats);

enum class Step { Next, Previous, First, Last };

// The step a key press asks for: Page Down and Right the next file, Page Up
// and Left the previous, Home and End the first and last. Keys with Shift,
// Ctrl, Alt or Meta are not steps.
std::optional<Step> stepForKey(int key, Qt::KeyboardModifiers modifiers);

// Where `step` from `index` lands among `count` files: it stops at the ends.
// -1 when there are no files.
int stepped(int index, int count, Step step);

// The files a step from `listing`'s file goes to next, for the viewer to judge
// ahead: the next file first, then the previous one; none at the ends' sides.
QStringList adjacentFiles(const Listing &listing);

// "NAME (3 / 42) - solidpane-preview", the place counted from 1; the program's
// name alone when no file is shown.
QString windowTitle(const QString &file, int index, int count);

} // namespace folderbrowse
