#include "folderbrowse.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace folderbrowse {

namespace {

const QString programName = QStringLiteral("solidpane-preview");

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The end of the run that starts at `from`: digits, or everything but digits.
qsizetype runEnd(const QString &text, qsizetype from)
{
    const bool digits = isAsciiDigit(text[from]);
    qsizetype end = from;
    while (end < text.size() && isAsciiDigit(text[end]) == digits)
        ++end;
    return end;
}

// Two runs of digits by their numbers, of any length.
int compareNumbers(QStringView a, QStringView b)
{
    const auto significant = [](QStringView digits) {
        qsizetype zeros = 0;
        while (zeros + 1 < digits.size() && digits[zeros] == QLatin1Char('0'))
            ++zeros;
        return digits.mid(zeros);
    };
    const QStringView x = significant(a), y = significant(b);
    if (x.size() != y.size())
        return x.size() < y.size() ? -1 : 1;
    return x.compare(y);
}

// Made once: making a collator is costly next to one comparison.
const QCollator &textCollator()
{
    static const QCollator collator = [] {
        QCollator made;
        made.setCaseSensitivity(Qt::CaseInsensitive);
        return made;
    }();
    return collator;
}

struct KeyStep
{
    int key;
    Step step;
};
const KeyStep keySteps[] = {
    {Qt::Key_PageDown, Step::Next}, {Qt::Key_Right, Step::Next}, {Qt::Key_PageUp, Step::Previous},
    {Qt::Key_Left, Step::Previous}, {Qt::Key_Home, Step::First}, {Qt::Key_End, Step::Last},
};

bool sortsBefore(const QString &pathA, const QString &pathB)
{
    return naturalCompare(QFileInfo(pathA).fileName(), QFileInfo(pathB).fileName()) < 0;
}

} // namespace

int naturalCompare(const QString &a, const QString &b)
{
    const QCollator &collator = textCollator();
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        QStringView runA = QStringView(a).mid(i, runEnd(a, i) - i), runB = QStringView(b).mid(j, runEnd(b, j) - j);
        if (isAsciiDigit(a[i]) && isAsciiDigit(b[j])) {
            if (const int order = compareNumbers(runA, runB))
                return order;
        } else {
            // Text against text as far as both go: the rest of the longer
            // one then meets what follows the shorter ("file.stl" against
            // "file2.stl" compares "." with "2").
            const qsizetype common = qMin(runA.size(), runB.size());
            runA.truncate(common);
            runB.truncate(common);
            if (const int order = collator.compare(runA, runB))
                return order;
        }
        i += runA.size();
        j += runB.size();
    }
    if (i < a.size() || j < b.size())
        return i < a.size() ? 1 : -1;
    return a.compare(b);
}

QStringList previewableFiles(const QString &folder, const QStringList &formats)
{
    QStringList files;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Readable);
    for (const QFileInfo &entry : entries) {
        if (formats.contains(entry.suffix().toLower()))
            files << entry.absoluteFilePath();
    }
    std::sort(files.begin(), files.end(), sortsBefore);
    return files;
}

Listing listingFor(const QString &fileOrFolder, const QStringList &formats)
{
    Listing listing;
    const QFileInfo info(fileOrFolder);
    if (info.isDir()) {
        listing.files = previewableFiles(info.absoluteFilePath(), formats);
        listing.index = listing.files.isEmpty() ? -1 : 0;
        return listing;
    }
    const QString file = info.absoluteFilePath();
    listing.files = previewableFiles(info.absolutePath(), formats);
    listing.index = int(listing.files.indexOf(file));
    if (listing.index < 0) {
        const auto place = std::lower_bound(listing.files.begin(), listing.files.end(), file, sortsBefore);
        listing.index = int(place - listing.files.begin());
        listing.files.insert(listing.index, file);
    }
    return listing;
}

std::optional<Step> stepForKey(int key, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return std::nullopt;
    for (const KeyStep &row : keySteps)
        if (row.key == key)
            return row.step;
    return std::nullopt;
}

int stepped(int index, int count, Step step)
{
    if (count <= 0)
        return -1;
    switch (step) {
    case Step::First:
        return 0;
    case Step::Last:
        return count - 1;
    case Step::Next:
        return qBound(0, index + 1, count - 1);
    case Step::Previous:
        return qBound(0, index - 1, count - 1);
    }
    return qBound(0, index, count - 1);
}

QString windowTitle(const QString &file, int index, int count)
{
    if (file.isEmpty() || index < 0 || count <= 0)
        return programName;
    return QStringLiteral("%1 (%2 / %3) - %4").arg(QFileInfo(file).fileName()).arg(index + 1).arg(count).arg(programName);
}

} // namespace folderbrowse
