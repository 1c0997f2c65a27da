/*
 * Cuts a MIME package down to the extensions a library reads, and derives from the result the list
 * of types for desktop entries. Both public functions parse the XML they are given and walk it
 * through forEachType, filterPackage to remove nodes and entryTypes only to read. Call
 * filterPackage first: entryTypes checks that a type has a glob, not that the glob's extension is
 * readable.
 */
#include "mimelists.h"

#include <QDomDocument>

#include <iterator>

namespace mimelists {

const SystemType systemTypes[] = {
    {"3ds", "image/x-3ds"},       {"3mf", "model/3mf"},          {"dcm", "application/dicom"},
    {"dxf", "image/vnd.dxf"},     {"glb", "model/gltf-binary"},  {"gltf", "model/gltf+json"},
    {"gml", "application/gml+xml"}, {"igs", "model/iges"},       {"iges", "model/iges"},
    {"obj", "model/obj"},         {"stl", "model/stl"},          {"wrl", "model/vrml"},
};
const int systemTypeCount = int(std::size(systemTypes));

namespace {

// Each <mime-type> element of the package, with its globs.
template <typename Visit> void forEachType(QDomDocument &document, Visit &&visit)
{
    const QDomNodeList types = document.documentElement().elementsByTagName(QStringLiteral("mime-type"));
    // QDomNodeList is live and shrinks as nodes are removed, so the elements are copied out before
    // a visitor may delete them.
    QList<QDomElement> elements;
    for (int i = 0; i < types.size(); ++i)
        elements << types.at(i).toElement();
    for (QDomElement &type : elements) {
        QList<QDomElement> globs;
        const QDomNodeList found = type.elementsByTagName(QStringLiteral("glob"));
        for (int i = 0; i < found.size(); ++i)
            globs << found.at(i).toElement();
        visit(type, globs);
    }
}

bool parse(QDomDocument &document, const QString &xml, QString *error)
{
    QString message;
    int line = 0;
    if (document.setContent(xml, &message, &line))
        return true;
    if (error)
        *error = QStringLiteral("line %1: %2").arg(line).arg(message);
    return false;
}

} // namespace

QString extensionOf(const QString &glob)
{
    // "*.tar.gz" gives "tar.gz", while "*.", "README" and "*.a*" give an empty string.
    if (!glob.startsWith(QLatin1String("*.")) || glob.size() < 3 || glob.mid(2).contains(QLatin1Char('*')))
        return QString();
    return glob.mid(2).toLower();
}

QString filterPackage(const QString &packageXml, const QSet<QString> &readable, QString *error)
{
    QDomDocument document;
    if (!parse(document, packageXml, error))
        return QString();
    forEachType(document, [&](QDomElement &type, const QList<QDomElement> &globs) {
        int kept = 0;
        for (const QDomElement &glob : globs) {
            // A pattern without a plain extension yields an empty string here, so its glob goes
            // too unless the set holds one.
            if (readable.contains(extensionOf(glob.attribute(QStringLiteral("pattern")))))
                ++kept;
            else
                type.removeChild(glob);
        }
        // A type that came without globs stays; only one that lost them all is dropped.
        if (!globs.isEmpty() && kept == 0)
            type.parentNode().removeChild(type);
    });
    return document.toString(2);
}

QStringList entryTypes(const QStringList &formats, const QSet<QString> &readable, const QString &packageXml)
{
    QStringList types;
    for (const SystemType &system : systemTypes) {
        const QString extension = QLatin1String(system.extension);
        if (formats.contains(extension) && readable.contains(extension))
            types << QLatin1String(system.type);
    }
    QDomDocument document;
    // If the XML does not parse, the system types alone are returned and no error is reported.
    if (parse(document, packageXml, nullptr))
        forEachType(document, [&](const QDomElement &type, const QList<QDomElement> &globs) {
            if (!globs.isEmpty())
                types << type.attribute(QStringLiteral("type"));
        });
    // "igs" and "iges" both add model/iges; the first occurrence stays, which keeps the order.
    types.removeDuplicates();
    return types;
}

} // namespace mimelists
