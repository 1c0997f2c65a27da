// Paths the rendering library can open: the short form of a path where the
// system has one, and ASCII-named aliases of files in a private temporary folder.
#pragma once

#include <QString>

class QFileInfo;

namespace f3d {
namespace workaround {

// The absolute path to hand to the library: its 8.3 short form on Windows when
// that keeps the suffix, otherwise the absolute path itself.
QString normalizeLoadPath(const QString &path);

// A new second name of the regular file `path`, "skimo_f3d_NN.<suffix>" in the
// alias folder (a hard link, else a copy); empty when none could be made. The
// caller deletes it.
QString createAsciiAlias(const QString &path);

// The alias folder, created when missing; empty when no private folder exists.
QString tempAliasRoot();

// "skimo_f3d_%1%2": the counter with at least two digits, then the file's
// suffix in lower case after a dot (nothing without a suffix).
QString aliasFileName(const QFileInfo &info, int counter);

} // namespace workaround
} // namespace f3d
