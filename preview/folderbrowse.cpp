#include "folderbrowse.h"

#include "bytenames.h"

#include <QCollator>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <memory>
#include <vector>

namespace folderbrowse {

namespace {

const QString programName = QStringLiteral("solidpane-preview");

// The collator of the default locale, made once and again when that changes
// (making one is costly next to a comparison); one per thread, as a collator
// is not safe to share between threads.
const QCollator &collator()
{
    thread_local std::unique_ptr<QCollator> made;
    thread_local QLocale madeFor;
    const QLocale locale;
    if (!made || madeFor != locale) {
        madeFor = locale;
        // Qt's collator of the C locale compares code points and has no
        // numeric mode: a C session gets the English collation.
        made = std::make_unique<QCollator>(locale.language() == QLocale::C ? QLocale(QLocale::English) : locale);
        made->setNumericMode(true);
        made->setCaseSensitivity(Qt::CaseInsensitive);
    }
    return *made;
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

// A file of a listing with its name, taken from its path once.
struct Named
{
    QString name;
    QString path;

    explicit Named(const QString &file) : name(QFileInfo(file).fileName()), path(file) {}
};

bool sortsBefore(const Named &a, const Named &b)
{
    if (const int order = naturalCompare(a.name, b.name))
        return order < 0;
    // Names shown alike (a link's and a file's): by their bytes.
    return bytenames::bytesOf(a.path) < bytenames::bytesOf(b.path);
}

} // namespace

int naturalCompare(const QString &a, const QString &b)
{
    // Names the collation finds equal are ordered by their characters: the
    // whole stays a strict weak order, as sorting needs.
    if (const int order = collator().compare(a, b))
        return order;
    return a.compare(b);
}

QStringList previewableFiles(const QString &folder, const QStringList &formats)
{
    const QStringList found = bytenames::files(
        folder, [&formats](const QString &name) { return formats.contains(QFileInfo(name).suffix().toLower()); });
    std::vector<Named> named(found.cbegin(), found.cend());
    std::sort(named.begin(), named.end(), sortsBefore);
    QStringList files;
    files.reserve(found.size());
    for (const Named &file : named)
        files << file.path;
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
    // By its bytes: the folder of a link is the private one.
    listing.files = previewableFiles(bytenames::folderOf(file), formats);
    listing.index = int(listing.files.indexOf(file));
    if (listing.index < 0) {
        const auto before = [](const QString &a, const QString &b) { return sortsBefore(Named(a), Named(b)); };
        const auto place = std::lower_bound(listing.files.begin(), listing.files.end(), file, before);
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

QStringList adjacentFiles(const Listing &listing)
{
    const int count = int(listing.files.size());
    if (listing.index < 0 || listing.index >= count)
        return {};
    QStringList files;
    for (const Step step : {Step::Next, Step::Previous}) {
        const int target = stepped(listing.index, count, step);
        if (target != listing.index)
            files << listing.files[target];
    }
    return files;
}

QString windowTitle(const QString &file, int index, int count)
{
    if (file.isEmpty() || index < 0 || count <= 0)
        return programName;
    return QStringLiteral("%1 (%2 / %3) - %4").arg(QFileInfo(file).fileName()).arg(index + 1).arg(count).arg(programName);
}

} // namespace folderbrowse
