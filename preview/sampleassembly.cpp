#include "sampleassembly.h"

#include "gltfwriter.h"

#include <QColor>
#include <QHash>
#include <QVector2D>
#include <QVector3D>
#include <QtMath>

#include <cmath>
#include <utility>

namespace sampleassembly {

using gltfwriter::linearFromSrgb;
using gltfwriter::numbers;

namespace {

// Triangles whose vertices carry normals; a vertex is shared only by faces that
// give it the same normal, so flat faces stay flat.
struct ShadedMesh
{
    QVector<float> positions;
    QVector<float> normals;
    QVector<quint16> indices;
    QHash<QByteArray, quint16> known;

    // One triangle, wound counter-clockwise as seen from the side `facing` points to.
    void triangle(QVector3D a, QVector3D b, QVector3D c, QVector3D na, QVector3D nb, QVector3D nc,
                  const QVector3D &facing)
    {
        if (QVector3D::dotProduct(QVector3D::crossProduct(b - a, c - a), facing) < 0) {
            std::swap(b, c);
            std::swap(nb, nc);
        }
        for (const auto &[p, n] : {std::pair(a, na), std::pair(b, nb), std::pair(c, nc)}) {
            const float vertex[] = {p.x(), p.y(), p.z(), n.x(), n.y(), n.z()};
            const QByteArray key(reinterpret_cast<const char *>(vertex), sizeof vertex);
            if (!known.contains(key)) {
                known.insert(key, quint16(positions.size() / 3));
                positions << p.x() << p.y() << p.z();
                normals << n.x() << n.y() << n.z();
            }
            indices << known.value(key);
        }
    }
};

// Extrudes `outline` (x, z points around the origin, every side facing away
// from it) upwards by `height` from `offset`. Round sides get normals along the
// radius, so they shade smooth; the others are flat per side.
ShadedMesh prism(const QVector<QVector2D> &outline, float height, bool round, const QVector3D &offset)
{
    ShadedMesh mesh;
    const QVector3D up(0, 1, 0);
    const QVector3D top = offset + height * up;
    for (int i = 0; i < outline.size(); ++i) {
        const QVector2D p = outline[i], q = outline[(i + 1) % outline.size()];
        const QVector3D a = offset + QVector3D(p.x(), 0, p.y()), b = offset + QVector3D(q.x(), 0, q.y());
        const QVector3D c = b + height * up, d = a + height * up;
        QVector3D face = QVector3D(q.y() - p.y(), 0, p.x() - q.x()).normalized();
        if (QVector3D::dotProduct(face, QVector3D(p.x() + q.x(), 0, p.y() + q.y())) < 0)
            face = -face;
        const QVector3D na = round ? QVector3D(p.x(), 0, p.y()).normalized() : face;
        const QVector3D nb = round ? QVector3D(q.x(), 0, q.y()).normalized() : face;
        mesh.triangle(a, b, c, na, nb, nb, face);
        mesh.triangle(a, c, d, na, nb, na, face);
        mesh.triangle(top, d, c, up, up, up, up);
        mesh.triangle(offset, a, b, -up, -up, -up, -up);
    }
    return mesh;
}

QVector<QVector2D> rectangleOutline(float width, float depth)
{
    const float x = width / 2, z = depth / 2;
    return {{-x, -z}, {x, -z}, {x, z}, {-x, z}};
}

QVector<QVector2D> circleOutline(float radius, int segments)
{
    QVector<QVector2D> points;
    for (int i = 0; i < segments; ++i) {
        const float angle = 2 * float(M_PI) * i / segments;
        points << radius * QVector2D(std::cos(angle), std::sin(angle));
    }
    return points;
}

// Trapezoid teeth between the root and the tip circle; a tooth is centred on angle 0.
QVector<QVector2D> gearOutline(float rootRadius, float tipRadius, int teeth)
{
    QVector<QVector2D> points;
    const float pitch = 2 * float(M_PI) / teeth;
    for (int i = 0; i < teeth; ++i)
        for (const auto &[radius, share] : {std::pair(rootRadius, -0.3f), std::pair(tipRadius, -0.15f),
                                            std::pair(tipRadius, 0.15f), std::pair(rootRadius, 0.3f)}) {
            const float angle = pitch * (i + share);
            points << radius * QVector2D(std::cos(angle), std::sin(angle));
        }
    return points;
}

enum class Sides { Flat, Round };

// One node of the sample machine, placed in its parent's frame.
struct SampleNode
{
    const char *name;
    int parent; // row in the table, -1 for the root
    QVector3D translation;
};

// One solid of a node's mesh: `outline` extruded upwards by `height` from
// `offset` in the node's frame, in one colour.
struct SampleShape
{
    const char *node;
    QVector<QVector2D> outline;
    float height;
    Sides sides;
    QVector3D offset;
    QRgb colour; // sRGB
    float metallic;
    float roughness;
};

// Parts are the leaves; the arm carries its own. What moves turns about upright
// axes above the base plate, which is wider than anything can swing, so the
// scene's bounds at any time are those at time 0.
const SampleNode sampleNodes[] = {
    {"Assembly", -1, {}},
    {"Base", 0, {}},
    {"Motor", 0, {-2.0f, 0.4f, 1.2f}},
    {"Column", 0, {-1.0f, 0.4f, 0}},
    {"Arm", 0, {-1.0f, 2.8f, 0}},
    {"Beam", 4, {}},
    {"Counterweight", 4, {-1.0f, -0.05f, 0}},
    {"Gear", 4, {2.8f, -0.8f, 0}},
};
const SampleShape sampleShapes[] = {
    {"Base", rectangleOutline(6.0f, 4.4f), 0.4f, Sides::Flat, {}, 0x6fa8e8, 0.0f, 0.5f},
    {"Motor", rectangleOutline(1.0f, 1.0f), 0.8f, Sides::Flat, {}, 0xee5a4f, 0.0f, 0.45f},
    {"Column", circleOutline(0.32f, 32), 2.4f, Sides::Round, {}, 0xffa040, 0.0f, 0.4f},
    {"Beam", rectangleOutline(4.2f, 0.5f), 0.35f, Sides::Flat, {0.9f, 0, 0}, 0x5fd872, 0.0f, 0.45f},
    {"Counterweight", rectangleOutline(0.7f, 0.8f), 0.45f, Sides::Flat, {}, 0x707884, 0.2f, 0.4f},
    {"Gear", gearOutline(0.62f, 0.8f, 14), 0.25f, Sides::Flat, {}, 0xffd84a, 0.1f, 0.35f},
    // The shaft, up through the beam.
    {"Gear", circleOutline(0.12f, 16), 1.25f, Sides::Round, {}, 0xe0e4ea, 0.5f, 0.3f},
};

// What moves, about Y in degrees: the arm swings (a sine over the loop), the
// gear turns half a turn per second. Keys every 0.5 s over a loop of 4 s, so
// that no step reaches half a turn and both end where they start.
constexpr double operateSeconds = 4.0;
constexpr int operateSteps = 8;
struct SampleMotion
{
    const char *node;
    double (*degreesAt)(double seconds);
};
const SampleMotion sampleMotions[] = {
    {"Arm", [](double t) { return 25 * std::sin(2 * M_PI * t / operateSeconds); }},
    {"Gear", [](double t) { return -180 * t; }},
};

// Adds one shape's vertices to `buffer` and answers its glTF primitive.
QJsonObject shapePrimitive(gltfwriter::Buffer &buffer, const SampleShape &shape, int material)
{
    const ShadedMesh mesh = prism(shape.outline, shape.height, shape.sides == Sides::Round, shape.offset);
    QVector3D low(1e9f, 1e9f, 1e9f), high(-1e9f, -1e9f, -1e9f);
    for (int i = 0; i < mesh.positions.size(); i += 3)
        for (int axis = 0; axis < 3; ++axis) {
            low[axis] = qMin(low[axis], mesh.positions[i + axis]);
            high[axis] = qMax(high[axis], mesh.positions[i + axis]);
        }
    const int count = int(mesh.positions.size() / 3);
    const int position = buffer.addFloats(mesh.positions, "VEC3", count, numbers({low.x(), low.y(), low.z()}),
                                          numbers({high.x(), high.y(), high.z()}));
    const int normal = buffer.addFloats(mesh.normals, "VEC3", count);
    return QJsonObject{{"attributes", QJsonObject{{"POSITION", position}, {"NORMAL", normal}}},
                       {"indices", buffer.addIndices(mesh.indices)},
                       {"material", material}};
}

QJsonObject shapeMaterial(const SampleShape &shape)
{
    const QJsonArray colour = numbers({linearFromSrgb(qRed(shape.colour)), linearFromSrgb(qGreen(shape.colour)),
                                       linearFromSrgb(qBlue(shape.colour)), 1.0});
    return QJsonObject{{"pbrMetallicRoughness", QJsonObject{{"baseColorFactor", colour},
                                                            {"metallicFactor", shape.metallic},
                                                            {"roughnessFactor", shape.roughness}}}};
}

} // namespace

QString write(const QString &path)
{
    gltfwriter::Buffer buffer;
    QJsonArray nodes, meshes, materials;
    QHash<QString, int> nodeOf;
    for (const SampleNode &sample : sampleNodes) {
        const int index = int(nodes.size());
        nodeOf.insert(sample.name, index);
        QJsonObject node{{"name", sample.name}};
        if (!sample.translation.isNull())
            node["translation"] = numbers({sample.translation.x(), sample.translation.y(), sample.translation.z()});
        QJsonArray children;
        for (const SampleNode &child : sampleNodes)
            if (child.parent == index)
                children.append(int(&child - sampleNodes));
        if (!children.isEmpty())
            node["children"] = children;
        QJsonArray primitives;
        for (const SampleShape &shape : sampleShapes)
            if (sample.name == QLatin1String(shape.node)) {
                primitives.append(shapePrimitive(buffer, shape, int(materials.size())));
                materials.append(shapeMaterial(shape));
            }
        if (!primitives.isEmpty()) {
            node["mesh"] = meshes.size();
            meshes.append(QJsonObject{{"name", sample.name}, {"primitives", primitives}});
        }
        nodes.append(node);
    }

    QVector<float> times;
    for (int i = 0; i <= operateSteps; ++i)
        times << float(operateSeconds * i / operateSteps);
    const int input = buffer.addFloats(times, "SCALAR", int(times.size()), numbers({0}), numbers({operateSeconds}));
    QJsonArray samplers, channels;
    for (const SampleMotion &motion : sampleMotions) {
        // Quaternions (x, y, z, w) about Y.
        QVector<float> rotations;
        for (float t : times) {
            const double half = qDegreesToRadians(motion.degreesAt(t)) / 2;
            rotations << 0.f << float(std::sin(half)) << 0.f << float(std::cos(half));
        }
        const int output = buffer.addFloats(rotations, "VEC4", int(times.size()));
        channels.append(QJsonObject{{"sampler", samplers.size()},
                                    {"target", QJsonObject{{"node", nodeOf.value(motion.node)}, {"path", "rotation"}}}});
        samplers.append(QJsonObject{{"input", input}, {"output", output}, {"interpolation", "LINEAR"}});
    }

    QJsonObject document{
        {"scenes", QJsonArray{QJsonObject{{"name", "Sample"}, {"nodes", QJsonArray{0}}}}},
        {"nodes", nodes},
        {"meshes", meshes},
        {"materials", materials},
        {"animations", QJsonArray{QJsonObject{{"name", "Operate"}, {"samplers", samplers}, {"channels", channels}}}},
    };
    return gltfwriter::write(path, document, buffer, QStringLiteral("solidpane sample"));
}

} // namespace sampleassembly
