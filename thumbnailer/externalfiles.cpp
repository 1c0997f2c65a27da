#include "externalfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace externalfiles {

namespace {

// Larger files are binary or large enough that their text is not worth a scan.
constexpr qint64 largestScanned = 64 << 20;

QStringList gltfReferences(const QByteArray &text)
{
    QStringList references;
    const QJsonObject root = QJsonDocument::fromJson(text).object();
    for (const char *list : {"buffers", "images"})
        for (const QJsonValue &entry : root.value(QLatin1String(list)).toArray()) {
            const QString uri = entry.toObject().value(QLatin1String("uri")).toString();
            if (!uri.isEmpty() && !uri.startsWith(QLatin1String("data:")))
                references << uri;
        }
    return references;
}

QStringList objReferences(const QByteArray &text)
{
    QStringList references;
    for (const QByteArray &line : text.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.startsWith("mtllib "))
            references << QString::fromUtf8(trimmed.mid(7).trimmed());
    }
    return references;
}

} // namespace

QStringList unreadable(const QString &model)
{
    const QFileInfo info(model);
    const QString suffix = info.suffix().toLower();
    const bool gltf = suffix == QLatin1String("gltf");
    if ((!gltf && suffix != QLatin1String("obj")) || info.size() > largestScanned)
        return {};
    QFile file(model);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = file.readAll();
    QStringList missing;
    for (const QString &reference : gltf ? gltfReferences(text) : objReferences(text)) {
        // glTF's URIs are percent-encoded; an OBJ names a plain path.
        const QString path = gltf ? QUrl::fromPercentEncoding(reference.toUtf8()) : reference;
        const QFileInfo target(info.dir(), path);
        if (!target.isFile() || !target.isReadable())
            missing << reference;
    }
    return missing;
}

} // namespace externalfiles
