/*
 * Packs float and index arrays into one byte block, with a JSON view and accessor for each, and
 * embeds that block as base64 in the glTF document. Both add methods end in addAccessor, whose
 * returned index the document's meshes refer to. Arrays must be added before write(), which takes
 * the buffer as it stands.
 */
#include "gltfwriter.h"

#include <cmath>

#include <QFile>
#include <QJsonDocument>

namespace gltfwriter {

// The count is in elements of the type, not floats: 12 floats as VEC3 make 4.
int Buffer::addFloats(const QVector<float> &values, const QString &type, int count, const QJsonArray &min,
                      const QJsonArray &max)
{
    return addAccessor(reinterpret_cast<const char *>(values.constData()), int(values.size() * sizeof(float)), Float,
                       type, count, min, max);
}

int Buffer::addIndices(const QVector<quint16> &values)
{
    return addAccessor(reinterpret_cast<const char *>(values.constData()), int(values.size() * sizeof(quint16)),
                       UnsignedShort, "SCALAR", int(values.size()), {}, {});
}

QJsonArray Buffer::buffers() const
{
    const QString uri = QStringLiteral("data:application/octet-stream;base64,") + QString::fromLatin1(m_data.toBase64());
    // The length is that of the raw bytes, not of their base64 text: 6 bytes stay 6, though
    // encoded as 8 characters.
    return {QJsonObject{{"byteLength", m_data.size()}, {"uri", uri}}};
}

int Buffer::addAccessor(const char *bytes, int size, ComponentType component, const QString &type, int count,
                        const QJsonArray &min, const QJsonArray &max)
{
    // Padding comes before the offset is taken: after three indices (6 bytes) the next view starts
    // at 8, aligned for floats.
    while (m_data.size() % 4)
        m_data.append('\0');
    m_views.append(QJsonObject{{"buffer", 0}, {"byteOffset", m_data.size()}, {"byteLength", size}});
    m_data.append(bytes, size);
    QJsonObject accessor{
        {"bufferView", m_views.size() - 1}, {"componentType", component}, {"count", count}, {"type", type}};
    if (!min.isEmpty())
        accessor["min"] = min;
    if (!max.isEmpty())
        accessor["max"] = max;
    m_accessors.append(accessor);
    return int(m_accessors.size() - 1);
}

double linearFromSrgb(int channel)
{
    const double c = channel / 255.0;
    // Channel 10 (0.0392) takes the linear piece, giving about 0.00304; 11 (0.0431) already takes
    // the power curve.
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

QJsonArray numbers(std::initializer_list<double> values)
{
    QJsonArray array;
    for (double v : values)
        array.append(v);
    return array;
}

QString write(const QString &path, QJsonObject document, const Buffer &buffer, const QString &generator)
{
    // These keys replace any the caller set, in this function's own copy.
    document["asset"] = QJsonObject{{"version", "2.0"}, {"generator", generator}};
    document["scene"] = 0;
    document["buffers"] = buffer.buffers();
    document["bufferViews"] = buffer.bufferViews();
    document["accessors"] = buffer.accessors();
    const QByteArray bytes = QJsonDocument(document).toJson();
    QFile file(path);
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
    return written ? path : QString();
}

} // namespace gltfwriter
