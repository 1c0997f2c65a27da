// The MIME types the desktop files list, made from the plugin's formats that
// the installed library reads: the MIME package keeps only the globs of read
// extensions (and the types that keep one), and the entries list the
// system's types of read formats with the package's. Qt Core and Xml.
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace mimelists {

// A format shared-mime-info knows already, by the type it gives it.
struct SystemType
{
    const char *extension;
    const char *type;
};
extern const SystemType systemTypes[];
extern const int systemTypeCount;

// The extension a glob pattern names ("*.stl" -> "stl"), lower case; empty
// for a pattern of another form.
QString extensionOf(const QString &glob);

// `packageXml` (a shared-mime-info package) without the globs whose
// extension is not in `readable`, and without the types left with no glob
// that were given one. Empty, with the reason, when it does not parse.
QString filterPackage(const QString &packageXml, const QSet<QString> &readable, QString *error);

// The types for desktop entries: those of `systemTypes` whose extension is
// one of `formats` and in `readable`, then those of `packageXml` (filtered
// already) that have a glob; each once, in that order.
QStringList entryTypes(const QStringList &formats, const QSet<QString> &readable, const QString &packageXml);

} // namespace mimelists
