// Writes glTF 2.0 documents whose binary data travels inside the file: the
// data, buffer views and accessors of one buffer, and the document around them.
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QVector>

#include <initializer_list>

namespace gltfwriter {

// Collects binary data, buffer views and accessors of one glTF buffer.
class Buffer
{
public:
    enum ComponentType { UnsignedShort = 5123, Float = 5126 };

    // Each answers the new accessor's index.
    int addFloats(const QVector<float> &values, const QString &type, int count, const QJsonArray &min = {},
                  const QJsonArray &max = {});
    int addIndices(const QVector<quint16> &values);

    QJsonArray buffers() const;
    const QByteArray &data() const { return m_data; }
    QJsonArray bufferViews() const { return m_views; }
    QJsonArray accessors() const { return m_accessors; }

private:
    int addAccessor(const char *bytes, int size, ComponentType component, const QString &type, int count,
                    const QJsonArray &min, const QJsonArray &max);

    QByteArray m_data;
    QJsonArray m_views;
    QJsonArray m_accessors;
};

// A JSON array of numbers.
QJsonArray numbers(std::initializer_list<double> values);

// The linear value of an sRGB channel (0-255): glTF gives colours linear.
double linearFromSrgb(int channel);

// Writes `document` with its asset record, its one scene and `buffer` to
// `path`; answers the path, or an empty text when the file could not be written.
QString write(const QString &path, QJsonObject document, const Buffer &buffer, const QString &generator);

} // namespace gltfwriter
