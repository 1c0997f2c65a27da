#include "fixtures.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVector>
#include <QVector3D>

#include <cstring>
#include <initializer_list>

namespace fixtures {

namespace {

const QVector<QVector3D> cubeCorners = {
    {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
    {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1},
};

// Two counter-clockwise triangles per face, seen from outside.
const QVector<quint16> cubeTriangles = {
    0, 2, 1, 0, 3, 2, // -z
    4, 5, 6, 4, 6, 7, // +z
    0, 1, 5, 0, 5, 4, // -y
    3, 7, 6, 3, 6, 2, // +y
    0, 4, 7, 0, 7, 3, // -x
    1, 2, 6, 1, 6, 5, // +x
};

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QJsonArray numbers(std::initializer_list<double> values)
{
    QJsonArray array;
    for (double v : values)
        array.append(v);
    return array;
}

// Collects binary data, buffer views and accessors of one glTF buffer.
class GltfBuffer
{
public:
    enum ComponentType { UnsignedShort = 5123, Float = 5126 };

    int addFloats(const QVector<float> &values, const QString &type, int count,
                  const QJsonArray &min = {}, const QJsonArray &max = {})
    {
        return addAccessor(reinterpret_cast<const char *>(values.constData()),
                           int(values.size() * sizeof(float)), Float, type, count, min, max);
    }

    int addIndices(const QVector<quint16> &values)
    {
        return addAccessor(reinterpret_cast<const char *>(values.constData()),
                           int(values.size() * sizeof(quint16)), UnsignedShort, "SCALAR",
                           int(values.size()), {}, {});
    }

    QJsonArray buffers() const
    {
        return {QJsonObject{{"byteLength", m_data.size()},
                            {"uri", QString("data:application/octet-stream;base64,")
                                        + QString::fromLatin1(m_data.toBase64())}}};
    }
    QJsonArray bufferViews() const { return m_views; }
    QJsonArray accessors() const { return m_accessors; }

private:
    int addAccessor(const char *bytes, int size, ComponentType component, const QString &type,
                    int count, const QJsonArray &min, const QJsonArray &max)
    {
        while (m_data.size() % 4)
            m_data.append('\0');
        m_views.append(QJsonObject{{"buffer", 0}, {"byteOffset", m_data.size()}, {"byteLength", size}});
        m_data.append(bytes, size);
        QJsonObject accessor{{"bufferView", m_views.size() - 1},
                             {"componentType", component},
                             {"count", count},
                             {"type", type}};
        if (!min.isEmpty())
            accessor["min"] = min;
        if (!max.isEmpty())
            accessor["max"] = max;
        m_accessors.append(accessor);
        return int(m_accessors.size() - 1);
    }

    QByteArray m_data;
    QJsonArray m_views;
    QJsonArray m_accessors;
};

// Adds the cube mesh to `buffer` and answers the glTF mesh object.
QJsonObject cubeMesh(GltfBuffer &buffer, const QString &name)
{
    QVector<float> positions;
    for (const QVector3D &corner : cubeCorners)
        positions << corner.x() << corner.y() << corner.z();
    const int position = buffer.addFloats(positions, "VEC3", int(cubeCorners.size()),
                                          numbers({-1, -1, -1}), numbers({1, 1, 1}));
    const int indices = buffer.addIndices(cubeTriangles);
    return QJsonObject{{"name", name},
                       {"primitives", QJsonArray{QJsonObject{
                                          {"attributes", QJsonObject{{"POSITION", position}}},
                                          {"indices", indices}}}}};
}

QString writeGltf(const QString &path, QJsonObject document, const GltfBuffer &buffer)
{
    document["asset"] = QJsonObject{{"version", "2.0"}, {"generator", "solidpane tests"}};
    document["scene"] = 0;
    document["buffers"] = buffer.buffers();
    document["bufferViews"] = buffer.bufferViews();
    document["accessors"] = buffer.accessors();
    return writeFile(path, QJsonDocument(document).toJson()) ? path : QString();
}

QJsonObject perspectiveCamera(const QString &name)
{
    return QJsonObject{{"name", name},
                       {"type", "perspective"},
                       {"perspective", QJsonObject{{"yfov", 0.8}, {"znear", 0.1}, {"zfar", 100.0},
                                                   {"aspectRatio", 1.333}}}};
}

} // namespace

QString writeAsciiStlCube(const QString &path)
{
    QByteArray text = "solid cube\n";
    for (int i = 0; i < cubeTriangles.size(); i += 3) {
        const QVector3D a = cubeCorners[cubeTriangles[i]];
        const QVector3D b = cubeCorners[cubeTriangles[i + 1]];
        const QVector3D c = cubeCorners[cubeTriangles[i + 2]];
        const QVector3D n = QVector3D::normal(a, b, c);
        text += QString("  facet normal %1 %2 %3\n    outer loop\n").arg(n.x()).arg(n.y()).arg(n.z()).toLatin1();
        for (const QVector3D &v : {a, b, c})
            text += QString("      vertex %1 %2 %3\n").arg(v.x()).arg(v.y()).arg(v.z()).toLatin1();
        text += "    endloop\n  endfacet\n";
    }
    text += "endsolid cube\n";
    return writeFile(path, text) ? path : QString();
}

QString writeGltfWithCameras(const QString &path)
{
    GltfBuffer buffer;
    const QJsonArray meshes{cubeMesh(buffer, "CubeA"), cubeMesh(buffer, "CubeB")};
    const QJsonArray nodes{
        QJsonObject{{"name", "Assembly"}, {"children", QJsonArray{1, 2, 4, 5}}},
        QJsonObject{{"name", "PartA"}, {"mesh", 0}, {"translation", numbers({-2, 0, 0})}},
        QJsonObject{{"name", "Group"}, {"children", QJsonArray{3}}},
        QJsonObject{{"name", "PartB"}, {"mesh", 1}, {"translation", numbers({2, 0, 0})}},
        QJsonObject{{"name", "CameraFront"}, {"camera", 0}, {"translation", numbers({0, 0, 12})}},
        // Looks down the -Y axis from above: rotation of -90 degrees about X.
        QJsonObject{{"name", "CameraTop"}, {"camera", 1}, {"translation", numbers({0, 12, 0})},
                    {"rotation", numbers({-0.7071068, 0, 0, 0.7071068})}},
    };
    QJsonObject document{
        {"scenes", QJsonArray{QJsonObject{{"name", "Scene"}, {"nodes", QJsonArray{0}}}}},
        {"nodes", nodes},
        {"meshes", meshes},
        {"cameras", QJsonArray{perspectiveCamera("Front"), perspectiveCamera("Top")}},
    };
    return writeGltf(path, document, buffer);
}

QString writeAnimatedGltf(const QString &path)
{
    GltfBuffer buffer;
    const QJsonArray meshes{cubeMesh(buffer, "Cube")};

    const int moveTimes = buffer.addFloats({0.f, 1.f, 2.f}, "SCALAR", 3, numbers({0}), numbers({2}));
    const int moveValues = buffer.addFloats({0, 0, 0, 3, 0, 0, 0, 0, 0}, "VEC3", 3);
    const int spinTimes = buffer.addFloats({0.f, 2.f}, "SCALAR", 2, numbers({0}), numbers({2}));
    // Quaternions (x, y, z, w): no turn, then half a turn about Y.
    const int spinValues = buffer.addFloats({0, 0, 0, 1, 0, 1, 0, 0}, "VEC4", 2);

    const auto animation = [](const QString &name, int times, int values, const QString &path) {
        return QJsonObject{
            {"name", name},
            {"samplers", QJsonArray{QJsonObject{{"input", times}, {"output", values},
                                                {"interpolation", "LINEAR"}}}},
            {"channels", QJsonArray{QJsonObject{{"sampler", 0},
                                                {"target", QJsonObject{{"node", 0}, {"path", path}}}}}}};
    };

    QJsonObject document{
        {"scenes", QJsonArray{QJsonObject{{"nodes", QJsonArray{0}}}}},
        {"nodes", QJsonArray{QJsonObject{{"name", "Mover"}, {"mesh", 0}}}},
        {"meshes", meshes},
        {"animations", QJsonArray{animation("Move", moveTimes, moveValues, "translation"),
                                  animation("Spin", spinTimes, spinValues, "rotation")}},
    };
    return writeGltf(path, document, buffer);
}

QString writeBytes(const QString &path, const QByteArray &bytes)
{
    return writeFile(path, bytes) ? path : QString();
}

} // namespace fixtures
