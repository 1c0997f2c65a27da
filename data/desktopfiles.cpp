// solidpane-desktopfiles: run by the build, never installed. Writes the MIME
// package and the desktop files from their sources for the plugin's formats
// that the library being installed reads, asking the library for its readers:
//   solidpane-desktopfiles PLUGIN_JSON MIME_IN MIME_OUT TYPES_OUT [TEMPLATE OUT]...
// TYPES_OUT gets the types, one a line; each TEMPLATE is written to its OUT
// with @SOLIDPANE_MIME_TYPES@ replaced by the types, each followed by ';', and
// @SOLIDPANE_MIME_TYPES_JSON@ by the types as JSON strings, comma-separated.

#include "guardread.h"
#include "mimelists.h"

#include <f3d/engine.h>
#include <f3d/log.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <exception>

namespace {

int fail(const QString &message)
{
    QTextStream(stderr) << "solidpane-desktopfiles: " << message << Qt::endl;
    return 1;
}

bool readText(const QString &path, QString *text)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *text = QString::fromUtf8(file.readAll());
    return true;
}

bool writeText(const QString &path, const QString &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) >= 0 && file.flush();
}

// The extensions of every reader of the library's plugins, lower case.
QSet<QString> readerExtensions(QString *error)
{
    QSet<QString> extensions;
    try {
        f3d::log::setVerboseLevel(f3d::log::VerboseLevel::ERROR, true);
        guardread::loadPlugins();
        for (const f3d::engine::readerInformation &reader : f3d::engine::getReadersInfo())
            for (const std::string &extension : reader.Extensions)
                extensions.insert(QString::fromStdString(extension).toLower());
    } catch (const std::exception &e) {
        *error = QString::fromUtf8(e.what());
    }
    return extensions;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The same MIME package from the same sources: Qt writes an element's
    // attributes in the order of a hash, seeded per process unless fixed.
    qSetGlobalQHashSeed(0);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() < 4 || args.size() % 2 != 0)
        return fail(QStringLiteral("usage: solidpane-desktopfiles PLUGIN_JSON MIME_IN MIME_OUT TYPES_OUT [TEMPLATE OUT]..."));

    QString json;
    if (!readText(args[0], &json))
        return fail(QStringLiteral("cannot read %1").arg(args[0]));
    QStringList formats;
    for (const QJsonValue &format : QJsonDocument::fromJson(json.toUtf8()).object().value(QLatin1String("formats")).toArray())
        formats << format.toString();
    if (formats.isEmpty())
        return fail(QStringLiteral("%1 lists no formats").arg(args[0]));

    QString error;
    const QSet<QString> readable = readerExtensions(&error);
    if (readable.isEmpty())
        return fail(QStringLiteral("the library lists no reader%1").arg(error.isEmpty() ? QString() : ": " + error));

    QString source;
    if (!readText(args[1], &source))
        return fail(QStringLiteral("cannot read %1").arg(args[1]));
    const QString package = mimelists::filterPackage(source, readable, &error);
    if (package.isEmpty())
        return fail(QStringLiteral("%1: %2").arg(args[1], error));
    const QStringList types = mimelists::entryTypes(formats, readable, package);
    if (!writeText(args[2], package) || !writeText(args[3], types.join(QLatin1Char('\n')) + QLatin1Char('\n')))
        return fail(QStringLiteral("cannot write %1 or %2").arg(args[2], args[3]));

    const QString listed = types.join(QLatin1Char(';')) + QLatin1Char(';');
    const QString listedJson = QLatin1Char('"') + types.join(QLatin1String("\", \"")) + QLatin1Char('"');
    for (int i = 4; i < args.size(); i += 2) {
        QString text;
        if (!readText(args[i], &text))
            return fail(QStringLiteral("cannot read %1").arg(args[i]));
        text.replace(QLatin1String("@SOLIDPANE_MIME_TYPES_JSON@"), listedJson);
        if (!writeText(args[i + 1], text.replace(QLatin1String("@SOLIDPANE_MIME_TYPES@"), listed)))
            return fail(QStringLiteral("cannot write %1").arg(args[i + 1]));
    }
    QStringList left;
    for (const QString &format : std::as_const(formats))
        if (!readable.contains(format))
            left << format;
    QTextStream(stdout) << "solidpane-desktopfiles: " << types.size() << " MIME types; formats the library does not read, left out: "
                        << (left.isEmpty() ? QStringLiteral("none") : left.join(QLatin1String(", "))) << Qt::endl;
    return 0;
}
