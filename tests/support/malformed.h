// Files no reader should trust, for the robustness tests: noise under every
// suffix, noise behind a format's own opening bytes, valid files cut short,
// and files whose headers lie about what follows. Each writer puts its files
// into `folder` and names every case.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace malformed {

struct Case
{
    QString name; // what the file is, for a test's row
    QString path; // empty when the file could not be written
};

// The bytes a file of this format (lower-case suffix) opens with, so that its
// reader takes what follows for its own; empty for an unknown suffix.
QByteArray openingBytes(const QString &suffix);

// For each suffix: random bytes, and (where known) the opening bytes followed
// by random bytes. Fixed `seed`: the same files on every run.
QList<Case> writeNoise(const QString &folder, const QStringList &suffixes, quint32 seed);

// Empty files, valid files cut short, and files with a wrong magic or with
// counts and sizes that the rest of the file does not hold.
QList<Case> writeBroken(const QString &folder);

// One file of the opening bytes of its suffix's format followed by `size`
// random bytes from `seed` (as writeNoise makes them); empty path when the
// suffix has no known opening or the file could not be written.
QString writeOpeningNoise(const QString &path, quint32 seed, int size = 4000);

// A small OFF file whose header claims `vertices` vertices and one face, with
// three vertices after it: a reader that believes the header asks for far
// more memory than the file could fill.
QString writeOverclaimingOff(const QString &path, qint64 vertices);

} // namespace malformed
