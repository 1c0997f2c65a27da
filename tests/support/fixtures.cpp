/*
 * Builds test model files from geometry computed in code and writes them in many mesh, scene,
 * point cloud and volume formats, plus a PNG. Each writer assembles its content in memory and
 * answers the path it wrote, or an empty string when that failed. The glTF writers first fill a
 * gltfwriter::Buffer, whose add calls answer the accessor numbers the JSON then refers to, so the
 * buffer must be complete before the document is written. The cube tables at the top feed the cube
 * writers of all formats. Where a model needs companion files, these go into the same folder and
 * are written before the file that refers to them.
 */
#include "fixtures.h"

#include "gltfwriter.h"
#include "sampleassembly.h"

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPair>
#include <QStringList>
#include <QUrl>
#include <QVector>
#include <QVector2D>
#include <QVector3D>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

namespace fixtures {

using gltfwriter::linearFromSrgb;
using gltfwriter::numbers;

namespace {

// The position in this table is the corner's number in cubeTriangles and in the indexed formats,
// so reordering the corners means rewriting the triangles. The extent of -1 to 1 is also written
// out as the accessor bounds in cubeMesh.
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

// Replaces an existing file, so a longer earlier version leaves no tail behind. A short write
// counts as failure just like a failed open; a missing parent folder is not created, which makes
// the open fail.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Adds the cube mesh to `buffer` and answers the glTF mesh object.
QJsonObject cubeMesh(gltfwriter::Buffer &buffer, const QString &name)
{
    // glTF wants one flat run of floats, so the 8 corners become 24 numbers in corner order.
    QVector<float> positions;
    for (const QVector3D &corner : cubeCorners)
        positions << corner.x() << corner.y() << corner.z();
    // The count is in vertices (8), not floats (24). glTF requires minimum and maximum on a
    // POSITION accessor; the literals must follow cubeCorners if that table changes.
    const int position = buffer.addFloats(positions, "VEC3", int(cubeCorners.size()),
                                          numbers({-1, -1, -1}), numbers({1, 1, 1}));
    const int indices = buffer.addIndices(cubeTriangles);
    // The primitive has no NORMAL attribute, and glTF leaves it to the reader to derive flat
    // normals then. The two numbers are accessor indices in `buffer`, so the mesh is valid just in
    // a document written with that same buffer.
    return QJsonObject{{"name", name},
                       {"primitives", QJsonArray{QJsonObject{
                                          {"attributes", QJsonObject{{"POSITION", position}}},
                                          {"indices", indices}}}}};
}

// Fixes the generator name for the writers here that go through gltfwriter; the answer is passed
// on as gltfwriter::write gives it.
QString writeGltf(const QString &path, const QJsonObject &document, const gltfwriter::Buffer &buffer)
{
    return gltfwriter::write(path, document, buffer, QStringLiteral("solidpane tests"));
}

// A binary glTF: the document's JSON chunk, then the buffer's bytes as its
// binary chunk (the one buffer without a URI).
QString writeGlb(const QString &path, QJsonObject document, const gltfwriter::Buffer &buffer)
{
    // `document` is taken by value, so these keys go into a copy and the caller's object stays as
    // it was. Scene 0 is named as the one to show, so the caller has to supply at least one scene.
    document["asset"] = QJsonObject{{"version", "2.0"}, {"generator", "solidpane tests"}};
    document["scene"] = 0;
    // This is the length before padding. The binary chunk may be up to three bytes longer than the
    // buffer it holds, so the zeros added below need no mention here.
    document["buffers"] = QJsonArray{QJsonObject{{"byteLength", buffer.data().size()}}};
    document["bufferViews"] = buffer.bufferViews();
    document["accessors"] = buffer.accessors();
    QByteArray json = QJsonDocument(document).toJson(QJsonDocument::Compact);
    QByteArray bin = buffer.data();
    // GLB chunks must end on a 4-byte boundary. JSON is filled with spaces, which a parser skips
    // as whitespace: 61 bytes become 64.
    while (json.size() % 4)
        json.append(' ');
    // The binary chunk is filled with zero bytes instead, after the last byte that the buffer
    // views cover.
    while (bin.size() % 4)
        bin.append('\0');
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // QDataStream writes big-endian unless told otherwise, while GLB is little-endian throughout.
    out.setByteOrder(QDataStream::LittleEndian);
    // The total counts the 12-byte file header, an 8-byte header per chunk and both padded chunks,
    // so the padding has to be done by now. With 64 bytes of JSON and 168 of data it is 12 + 8 +
    // 64 + 8 + 168 = 260.
    out << quint32(0x46546C67) << quint32(2) << quint32(12 + 8 + json.size() + 8 + bin.size());
    out << quint32(json.size()) << quint32(0x4E4F534A);
    // writeRawData adds nothing to the bytes; streaming the QByteArray with << would put its own
    // length in front and break the chunk layout.
    out.writeRawData(json.constData(), int(json.size()));
    out << quint32(bin.size()) << quint32(0x004E4942);
    out.writeRawData(bin.constData(), int(bin.size()));
    return writeFile(path, bytes) ? path : QString();
}

// `yfov` is in radians, about 46 degrees. The clip range of 0.1 to 100 takes in the cubes that the
// cameras here view from 12 units away.
QJsonObject perspectiveCamera(const QString &name)
{
    return QJsonObject{{"name", name},
                       {"type", "perspective"},
                       {"perspective", QJsonObject{{"yfov", 0.8}, {"znear", 0.1}, {"zfar", 100.0},
                                                   {"aspectRatio", 1.333}}}};
}

// The CRC-32 that PNG chunks end with.
quint32 crc32(const QByteArray &bytes)
{
    // Starts from all ones and is inverted at the end, so empty input gives 0, as for the empty
    // body of a stored file. storedZip uses the same checksum for its entries.
    quint32 crc = 0xffffffffu;
    for (const char c : bytes) {
        // Without the cast a byte of 0x80 or more could be sign-extended where char is signed, and
        // would then disturb the upper 24 bits.
        crc ^= quint8(c);
        // Works from the lowest bit up without a branch: 0 - 1 wraps to all ones and lets the
        // polynomial through, 0 - 0 masks it out.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

} // namespace

// STL has no shared vertices, so the indexed cube is spelled out as 12 facets with three vertex
// lines each, 36 in all.
QString writeAsciiStlCube(const QString &path)
{
    QByteArray text = "solid cube\n";
    for (int i = 0; i < cubeTriangles.size(); i += 3) {
        const QVector3D a = cubeCorners[cubeTriangles[i]];
        const QVector3D b = cubeCorners[cubeTriangles[i + 1]];
        const QVector3D c = cubeCorners[cubeTriangles[i + 2]];
        // The normal follows from the winding. The first triangle (corners 0, 2, 1) has edges (2,
        // 2, 0) and (2, 0, 0), whose cross product points to -z: outwards for that face.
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
    gltfwriter::Buffer buffer;
    // Both calls append to the same buffer, in this order, so CubeA is mesh 0 and CubeB mesh 1.
    // Each cube gets accessors of its own instead of sharing one set.
    const QJsonArray meshes{cubeMesh(buffer, "CubeA"), cubeMesh(buffer, "CubeB")};
    // Children, meshes and cameras are referred to by position in their arrays, so inserting a
    // node shifts the numbers after it. PartB (3) hangs under Group (2), one level deeper than
    // PartA. The cubes span x from -3 to -1 and from 1 to 3, leaving a gap of 2 between them.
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
    // Node 0 is the one root; the other nodes are reached through its children. The camera order
    // matches the numbers used by the two camera nodes, Front 0 and Top 1.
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
    gltfwriter::Buffer buffer;
    const QJsonArray meshes{cubeMesh(buffer, "Cube")};

    // glTF requires minimum and maximum on the time accessor of an animation, which is why the
    // times carry bounds and the key values do not.
    const int moveTimes = buffer.addFloats({0.f, 1.f, 2.f}, "SCALAR", 3, numbers({0}), numbers({2}));
    // Three keys, one per time: the origin, 3 along X at one second, and back to the origin at
    // two, so the movement ends where it began.
    const int moveValues = buffer.addFloats({0, 0, 0, 3, 0, 0, 0, 0, 0}, "VEC3", 3);
    const int spinTimes = buffer.addFloats({0.f, 2.f}, "SCALAR", 2, numbers({0}), numbers({2}));
    // Quaternions (x, y, z, w): no turn, then half a turn about Y.
    const int spinValues = buffer.addFloats({0, 0, 0, 1, 0, 1, 0, 0}, "VEC4", 2);

    // Makes an animation with one sampler and one channel. Sampler number 0 counts within the
    // animation itself, so both animations can use it. The parameter `path` hides the function's
    // file path: here it is the animated property of node 0.
    const auto animation = [](const QString &name, int times, int values, const QString &path) {
        return QJsonObject{
            {"name", name},
            {"samplers", QJsonArray{QJsonObject{{"input", times}, {"output", values},
                                                {"interpolation", "LINEAR"}}}},
            {"channels", QJsonArray{QJsonObject{{"sampler", 0},
                                                {"target", QJsonObject{{"node", 0}, {"path", path}}}}}}};
    };

    // Two separate animations drive the same node through different properties, and both last two
    // seconds. Halfway through, Move has the cube at x = 3 and Spin has it a quarter turn round.
    QJsonObject document{
        {"scenes", QJsonArray{QJsonObject{{"nodes", QJsonArray{0}}}}},
        {"nodes", QJsonArray{QJsonObject{{"name", "Mover"}, {"mesh", 0}}}},
        {"meshes", meshes},
        {"animations", QJsonArray{animation("Move", moveTimes, moveValues, "translation"),
                                  animation("Spin", spinTimes, spinValues, "rotation")}},
    };
    return writeGltf(path, document, buffer);
}

QString writeSampleAssemblyGltf(const QString &path)
{
    return sampleassembly::write(path);
}

QString writeTexturedGltf(const QString &path)
{
    // A checkerboard of 8 x 8 squares, each 8 pixels wide.
    QImage checkerboard(64, 64, QImage::Format_RGB32);
    // The parity of column plus row picks the colour: pixel (0, 0) gives 0, blue; (8, 0) gives 1,
    // orange; (8, 8) gives 2, blue again.
    for (int y = 0; y < checkerboard.height(); ++y)
        for (int x = 0; x < checkerboard.width(); ++x)
            checkerboard.setPixel(x, y, ((x / 8 + y / 8) % 2) ? qRgb(230, 120, 20) : qRgb(20, 60, 200));
    // The PNG is encoded in memory because it goes into the glTF as a base64 data URI, so no image
    // file has to lie beside the model. When encoding fails, nothing has been written at `path`
    // yet.
    QByteArray png;
    QBuffer pngBuffer(&png);
    if (!pngBuffer.open(QIODevice::WriteOnly) || !checkerboard.save(&pngBuffer, "PNG"))
        return QString();

    gltfwriter::Buffer buffer;
    // A square in the plane z = 0, with its corners counter-clockwise as seen from +z; this agrees
    // with the normals (0, 0, 1) below.
    const int position = buffer.addFloats({-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0}, "VEC3", 4,
                                          numbers({-1, -1, 0}), numbers({1, 1, 0}));
    const int normal = buffer.addFloats({0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}, "VEC3", 4);
    // Texture v runs downwards in glTF, so the lower corners get v = 1. The upper left corner (-1,
    // 1) gets (0, 0), the image's first pixel, and the picture stands upright.
    const int texcoord = buffer.addFloats({0, 1, 1, 1, 1, 0, 0, 0}, "VEC2", 4);
    const int indices = buffer.addIndices({0, 1, 2, 0, 2, 3});
    const QJsonObject primitive{
        {"attributes", QJsonObject{{"POSITION", position}, {"NORMAL", normal}, {"TEXCOORD_0", texcoord}}},
        {"indices", indices},
        {"material", 0}};
    // The chain runs from primitive to material 0, texture 0 and then image 0 with sampler 0.
    // metallicFactor is written out because glTF takes a missing one as 1, fully metallic.
    QJsonObject document{
        {"scenes", QJsonArray{QJsonObject{{"nodes", QJsonArray{0}}}}},
        {"nodes", QJsonArray{QJsonObject{{"name", "Board"}, {"mesh", 0}}}},
        {"meshes", QJsonArray{QJsonObject{{"name", "Board"}, {"primitives", QJsonArray{primitive}}}}},
        {"materials", QJsonArray{QJsonObject{
                          {"name", "Checkers"},
                          {"pbrMetallicRoughness", QJsonObject{{"baseColorTexture", QJsonObject{{"index", 0}}},
                                                               {"metallicFactor", 0.0}}}}}},
        {"textures", QJsonArray{QJsonObject{{"source", 0}, {"sampler", 0}}}},
        // Nearest filtering keeps the squares sharp; 9728 is NEAREST.
        {"samplers", QJsonArray{QJsonObject{{"magFilter", 9728}, {"minFilter", 9728}}}},
        {"images", QJsonArray{QJsonObject{
                       {"uri", QString("data:image/png;base64,") + QString::fromLatin1(png.toBase64())}}}},
    };
    return writeGltf(path, document, buffer);
}

// The order here becomes the order of primitives and materials in the box. Each `outward` must be
// a unit vector along one axis, because the writer builds the corners from it. The colours are
// sRGB values and are converted when written.
const BoxFace sixColourFaces[6] = {
    {{1, 0, 0}, qRgb(220, 30, 30), "+X red"},      {{-1, 0, 0}, qRgb(30, 200, 220), "-X cyan"},
    {{0, 1, 0}, qRgb(30, 200, 30), "+Y green"},    {{0, -1, 0}, qRgb(210, 30, 210), "-Y magenta"},
    {{0, 0, 1}, qRgb(30, 60, 230), "+Z blue"},     {{0, 0, -1}, qRgb(230, 210, 30), "-Z yellow"},
};

// Writes 24 vertices, four per face, since corners shared between faces could not carry a separate
// normal and material for each. `half` holds half the box's size along each axis.
QString writeSixColourBoxGltf(const QString &path, const QVector3D &half)
{
    gltfwriter::Buffer buffer;
    QJsonArray primitives, materials;
    for (const BoxFace &face : sixColourFaces) {
        // Two axes across the face with u x v = n: the corners run counter-clockwise seen from outside.
        const QVector3D n = face.outward;
        // u must not be parallel to n. The faces on the X axis take Y and the others take X; as
        // n's components are 0 or 1 in size, 0.5 separates the cases cleanly.
        const QVector3D u = std::abs(n.x()) > 0.5f ? QVector3D(0, 1, 0) : QVector3D(1, 0, 0);
        // For +X, n = (1, 0, 0) and u = (0, 1, 0) give v = (0, 0, 1), and u x v is n again.
        const QVector3D v = QVector3D::crossProduct(n, u);
        QVector<float> positions, normals;
        for (const auto &[a, b] : {std::pair(-1, -1), std::pair(1, -1), std::pair(1, 1), std::pair(-1, 1)}) {
            // The last product is taken component by component, stretching the unit cube into the
            // box. With half = (2, 1, 1), the +X corner for a = b = -1 is (1, -1, -1) before and
            // (2, -1, -1) after.
            const QVector3D corner = (n + float(a) * u + float(b) * v) * half;
            positions << corner.x() << corner.y() << corner.z();
            normals << n.x() << n.y() << n.z();
        }
        const QVector3D low = -half, high = half;
        const int position = buffer.addFloats(positions, "VEC3", 4, numbers({low.x(), low.y(), low.z()}),
                                              numbers({high.x(), high.y(), high.z()}));
        const int normal = buffer.addFloats(normals, "VEC3", 4);
        // The material number is the array's size before the append below, so face k refers to
        // material k. Swapping the two appends would shift every face's colour by one.
        primitives.append(QJsonObject{{"attributes", QJsonObject{{"POSITION", position}, {"NORMAL", normal}}},
                                      {"indices", buffer.addIndices({0, 1, 2, 0, 2, 3})},
                                      {"material", materials.size()}});
        // glTF colour factors are linear, hence the conversion from sRGB; writing the sRGB values
        // directly would show paler colours. Metallic 0 and roughness 1 make a matt surface.
        materials.append(QJsonObject{
            {"name", face.name},
            {"pbrMetallicRoughness",
             QJsonObject{{"baseColorFactor", numbers({linearFromSrgb(qRed(face.colour)), linearFromSrgb(qGreen(face.colour)),
                                                      linearFromSrgb(qBlue(face.colour)), 1.0})},
                         {"metallicFactor", 0.0},
                         {"roughnessFactor", 1.0}}}});
    }
    QJsonObject document{
        {"scenes", QJsonArray{QJsonObject{{"nodes", QJsonArray{0}}}}},
        {"nodes", QJsonArray{QJsonObject{{"name", "Box"}, {"mesh", 0}}}},
        {"meshes", QJsonArray{QJsonObject{{"name", "Box"}, {"primitives", primitives}}}},
        {"materials", materials},
    };
    return writeGltf(path, document, buffer);
}

QString writeSphereGltf(const QString &path)
{
    // Gives 17 rows of 33 vertices, 561 in all, which fits 16-bit indices. The last column repeats
    // the first one's position, so the index of the right-hand neighbour needs no wrap-around at
    // the seam.
    constexpr int rings = 16, segments = 32;
    QVector<float> positions;
    for (int ring = 0; ring <= rings; ++ring) {
        // theta runs from the pole at y = 1 down to the one at y = -1. In these two rows all
        // vertices share one position, so one of the two triangles in each cell there has no area.
        const double theta = M_PI * ring / rings;
        for (int segment = 0; segment <= segments; ++segment) {
            const double phi = 2 * M_PI * segment / segments;
            positions << float(std::sin(theta) * std::cos(phi)) << float(std::cos(theta))
                      << float(std::sin(theta) * std::sin(phi));
        }
    }
    QVector<quint16> indices;
    for (int ring = 0; ring < rings; ++ring)
        for (int segment = 0; segment < segments; ++segment) {
            // b is the vertex one row further, 33 numbers on. The first cell has a = 0 and b = 33
            // and yields the triangles 0, 33, 1 and 1, 33, 34.
            const quint16 a = quint16(ring * (segments + 1) + segment), b = quint16(a + segments + 1);
            indices << a << b << quint16(a + 1) << quint16(a + 1) << b << quint16(b + 1);
        }
    gltfwriter::Buffer buffer;
    const int count = int(positions.size() / 3);
    // On the unit sphere a vertex's normal is its position.
    const int position = buffer.addFloats(positions, "VEC3", count, numbers({-1, -1, -1}), numbers({1, 1, 1}));
    // The same floats are stored a second time as normals; bounds are required for positions but
    // not here.
    const int normal = buffer.addFloats(positions, "VEC3", count);
    const QJsonObject primitive{{"attributes", QJsonObject{{"POSITION", position}, {"NORMAL", normal}}},
                                {"indices", buffer.addIndices(indices)}};
    QJsonObject document{
        {"scenes", QJsonArray{QJsonObject{{"nodes", QJsonArray{0}}}}},
        {"nodes", QJsonArray{QJsonObject{{"name", "Sphere"}, {"mesh", 0}}}},
        {"meshes", QJsonArray{QJsonObject{{"name", "Sphere"}, {"primitives", QJsonArray{primitive}}}}},
    };
    return writeGltf(path, document, buffer);
}

QString writeGlbCube(const QString &path)
{
    // cubeMesh fills `buffer` while the document's initializer is evaluated, so the buffer is
    // complete by the time writeGlb reads its data, views and accessors.
    gltfwriter::Buffer buffer;
    const QJsonObject document{{"scenes", QJsonArray{QJsonObject{{"nodes", QJsonArray{0}}}}},
                               {"nodes", QJsonArray{QJsonObject{{"mesh", 0}}}},
                               {"meshes", QJsonArray{cubeMesh(buffer, "cube")}}};
    return writeGlb(path, document, buffer);
}

QString writeColladaCube(const QString &path)
{
    // The corners become one space-separated list and the triangles another, in table order, so
    // COLLADA's zero-based indices can be taken over unchanged.
    QStringList positions;
    for (const QVector3D &v : cubeCorners)
        positions << QString("%1 %2 %3").arg(v.x()).arg(v.y()).arg(v.z());
    QStringList indices;
    for (const quint16 index : cubeTriangles)
        indices << QString::number(index);
    // The counts in the text are literals derived from the cube tables: 24 floats, 8 vertices with
    // a stride of 3, and 12 triangles. They must be changed along with the tables. With a single
    // input at offset 0, the <p> list holds one number per triangle corner, 36 altogether.
    const QString text = QString(R"(<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
  <asset><unit name="meter" meter="1"/><up_axis>Y_UP</up_axis></asset>
  <library_geometries>
    <geometry id="cube" name="cube">
      <mesh>
        <source id="cube-positions">
          <float_array id="cube-positions-array" count="24">%1</float_array>
          <technique_common>
            <accessor source="#cube-positions-array" count="8" stride="3">
              <param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/>
            </accessor>
          </technique_common>
        </source>
        <vertices id="cube-vertices"><input semantic="POSITION" source="#cube-positions"/></vertices>
        <triangles count="12"><input semantic="VERTEX" source="#cube-vertices" offset="0"/><p>%2</p></triangles>
      </mesh>
    </geometry>
  </library_geometries>
  <library_visual_scenes>
    <visual_scene id="scene"><node id="node"><instance_geometry url="#cube"/></node></visual_scene>
  </library_visual_scenes>
  <scene><instance_visual_scene url="#scene"/></scene>
</COLLADA>
)").arg(positions.join(' '), indices.join(' '));
    return writeFile(path, text.toUtf8()) ? path : QString();
}

namespace {

// A zip archive of `entries` (name, bytes), stored without compression.
QByteArray storedZip(const QList<QPair<QByteArray, QByteArray>> &entries)
{
    // `archive` collects a local header, name and bytes for each entry, while `directory` collects
    // the matching central records. The directory is appended at the end, when the offset of each
    // entry is known.
    QByteArray archive;
    QByteArray directory;
    QDataStream out(&archive, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    QDataStream central(&directory, QIODevice::WriteOnly);
    central.setByteOrder(QDataStream::LittleEndian);
    for (const auto &[name, bytes] : entries) {
        // Must be read before the local header is written, as it is the position the directory
        // record points back to. The first entry is at 0; the second follows after 30 header
        // bytes, the first name and the first content.
        const quint32 offset = quint32(archive.size());
        const quint32 crc = crc32(bytes);
        // The size appears twice, as compressed and uncompressed length, and the two are equal
        // because the bytes are stored as they are. The name's length goes into the header, and
        // the name itself follows without a terminator.
        out << quint32(0x04034b50) << quint16(20) << quint16(0) << quint16(0) << quint16(0) << quint16(0x21)
            << crc << quint32(bytes.size()) << quint32(bytes.size()) << quint16(name.size()) << quint16(0);
        out.writeRawData(name.constData(), int(name.size()));
        out.writeRawData(bytes.constData(), int(bytes.size()));
        // Repeats the checksum, sizes and name length of the local header and ends with the
        // entry's offset. The values must agree with the local header, since readers may compare
        // them.
        central << quint32(0x02014b50) << quint16(20) << quint16(20) << quint16(0) << quint16(0) << quint16(0)
                << quint16(0x21) << crc << quint32(bytes.size()) << quint32(bytes.size()) << quint16(name.size())
                << quint16(0) << quint16(0) << quint16(0) << quint16(0) << quint32(0) << offset;
        central.writeRawData(name.constData(), int(name.size()));
    }
    // Taken before the directory is appended, so it is where the directory starts. The end record
    // gives that position and the directory's size, by which a reader finds the entries from the
    // end of the file.
    const quint32 directoryOffset = quint32(archive.size());
    out.writeRawData(directory.constData(), int(directory.size()));
    out << quint32(0x06054b50) << quint16(0) << quint16(0) << quint16(entries.size()) << quint16(entries.size())
        << quint32(directory.size()) << directoryOffset << quint16(0);
    return archive;
}

} // namespace

// A 3MF file is a zip package of three parts: the content types, a relationship naming the main
// model, and the model itself. The cube is 2 mm wide, as the unit is millimetres and the corners
// run from -1 to 1.
QString write3mfCube(const QString &path)
{
    QByteArray vertices;
    for (const QVector3D &v : cubeCorners)
        vertices += QString(R"(<vertex x="%1" y="%2" z="%3"/>)").arg(v.x()).arg(v.y()).arg(v.z()).toLatin1();
    QByteArray triangles;
    for (int i = 0; i < cubeTriangles.size(); i += 3)
        triangles += QString(R"(<triangle v1="%1" v2="%2" v3="%3"/>)")
                         .arg(cubeTriangles[i])
                         .arg(cubeTriangles[i + 1])
                         .arg(cubeTriangles[i + 2])
                         .toLatin1();
    // Vertices are numbered by their order, from 0, so the triangle table fits unchanged. The
    // build item's objectid must match the object's id, or the mesh would be defined but not
    // placed.
    const QByteArray model = R"(<?xml version="1.0" encoding="UTF-8"?>
<model unit="millimeter" xmlns="http://schemas.microsoft.com/3dmanufacturing/core/2015/02">
 <resources><object id="1" type="model"><mesh><vertices>)" + vertices + "</vertices><triangles>" + triangles
                             + R"(</triangles></mesh></object></resources>
 <build><item objectid="1"/></build>
</model>
)";
    // Types are assigned by file extension, so the relationship part and the model part are both
    // covered without being listed by name.
    const QByteArray types = R"(<?xml version="1.0" encoding="UTF-8"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
 <Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>
 <Default Extension="model" ContentType="application/vnd.ms-package.3dmanufacturing-3dmodel+xml"/>
</Types>
)";
    // The target has to match the model's entry name in the archive. It is written with a leading
    // slash here and without one in the zip, as packages of this kind expect.
    const QByteArray relations = R"(<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
 <Relationship Target="/3D/3dmodel.model" Id="rel0" Type="http://schemas.microsoft.com/3dmanufacturing/2013/01/3dmodel"/>
</Relationships>
)";
    return writeFile(path, storedZip({{"[Content_Types].xml", types}, {"_rels/.rels", relations}, {"3D/3dmodel.model", model}}))
               ? path
               : QString();
}

QString writeObjCube(const QString &path)
{
    QByteArray text = "# cube\n";
    for (const QVector3D &v : cubeCorners)
        text += QString("v %1 %2 %3\n").arg(v.x()).arg(v.y()).arg(v.z()).toLatin1();
    // OBJ counts vertices from 1, hence the + 1: the first triangle 0, 2, 1 becomes "f 1 3 2".
    for (int i = 0; i < cubeTriangles.size(); i += 3)
        text += QString("f %1 %2 %3\n")
                    .arg(cubeTriangles[i] + 1)
                    .arg(cubeTriangles[i + 1] + 1)
                    .arg(cubeTriangles[i + 2] + 1)
                    .toLatin1();
    return writeFile(path, text) ? path : QString();
}

QString writeGltfWithSeparateBuffer(const QString &path, const QString &binName)
{
    QByteArray vertices;
    QDataStream stream(&vertices, QIODevice::WriteOnly);
    stream.setByteOrder(QDataStream::LittleEndian);
    // By default QDataStream writes a float as eight bytes. The nine values must take 36 bytes,
    // the length stated for the buffer and its view below.
    stream.setFloatingPointPrecision(QDataStream::SinglePrecision);
    for (float value : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f})
        stream << value;
    // `binName` is used in two forms: as it stands for the file beside `path`, and percent-encoded
    // in the JSON, because glTF refers to buffers by URI. "part 1.bin" on disk is "part%201.bin"
    // in the document.
    const QString bin = QFileInfo(path).dir().filePath(binName);
    // One triangle without indices, so its three vertices are drawn in stored order. The encoded
    // name goes in through a single arg call, which does not look at the inserted text again, so
    // percent signs in it are not taken for placeholders.
    const QByteArray json = QStringLiteral(
        R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}],)"
        R"("meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],)"
        R"("accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3","min":[0,0,0],"max":[1,1,0]}],)"
        R"("bufferViews":[{"buffer":0,"byteLength":36}],"buffers":[{"uri":"%1","byteLength":36}]})")
                                .arg(QString::fromUtf8(QUrl::toPercentEncoding(binName)))
                                .toUtf8();
    // The buffer file is written first, so `path` is not touched when its companion could not be
    // made.
    return writeFile(bin, vertices) && writeFile(path, json) ? path : QString();
}

QString writeGltfWithFiles(const QString &path)
{
    // Positions and texture coordinates share this one buffer, the positions first. The views'
    // offsets are literals that depend on it: 18 floats are 72 bytes and 12 floats are 48, 120 in
    // total.
    QByteArray data;
    QDataStream stream(&data, QIODevice::WriteOnly);
    stream.setByteOrder(QDataStream::LittleEndian);
    stream.setFloatingPointPrecision(QDataStream::SinglePrecision);
    // The square is spelled out as two triangles of three vertices each, because this document has
    // no index accessor. The pairs in `uv` belong to the vertices in the same order.
    const float square[] = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, -1, 0, 1, 1, 0, -1, 1, 0};
    const float uv[] = {0, 1, 1, 1, 1, 0, 0, 1, 1, 0, 0, 0};
    for (float value : square)
        stream << value;
    for (float value : uv)
        stream << value;
    // completeBaseName drops the last suffix alone, so "a.b.gltf" is accompanied by "a.b.bin" and
    // "a.b.png". Models with different base names can therefore share a folder.
    const QFileInfo info(path);
    const QString bin = info.completeBaseName() + ".bin";
    const QString png = info.completeBaseName() + ".png";
    QImage texture(8, 8, QImage::Format_RGB32);
    texture.fill(QColor(255, 128, 0));
    const QByteArray gltf = QStringLiteral(
        R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}],)"
        R"("meshes":[{"primitives":[{"attributes":{"POSITION":0,"TEXCOORD_0":1},"material":0}]}],)"
        R"("materials":[{"pbrMetallicRoughness":{"baseColorTexture":{"index":0}}}],)"
        R"("textures":[{"source":0}],"images":[{"uri":"%1"}],"buffers":[{"uri":"%2","byteLength":%3}],)"
        R"("bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":72},{"buffer":0,"byteOffset":72,"byteLength":48}],)"
        R"("accessors":[{"bufferView":0,"componentType":5126,"count":6,"type":"VEC3","min":[-1,-1,0],"max":[1,1,0]},)"
        R"({"bufferView":1,"componentType":5126,"count":6,"type":"VEC2"}]})")
                                .arg(png, bin)
                                .arg(data.size())
                                .toUtf8();
    // Buffer and texture come first and the glTF last; a failure on the way skips the remaining
    // files and gives the empty answer.
    const QDir dir = info.dir();
    return writeFile(dir.filePath(bin), data) && texture.save(dir.filePath(png), "PNG")
            && writeFile(path, gltf)
        ? path
        : QString();
}

QString writeObjWithMaterials(const QString &path)
{
    // The material file takes the model's base name and folder, since the mtllib line names it
    // without a folder. "orange" must be spelled alike in usemtl and newmtl for the face to find
    // its colour.
    const QFileInfo info(path);
    const QString mtl = info.completeBaseName() + ".mtl";
    const QByteArray obj = "mtllib " + mtl.toUtf8() + "\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl orange\nf 1 2 3\n";
    return writeFile(info.dir().filePath(mtl), "newmtl orange\nKd 1 0.5 0\n") && writeFile(path, obj) ? path
                                                                                                 : QString();
}

// Makes a square image with huge pixel dimensions but a small file. The uncompressed rows are held
// in memory for a moment: side 1000 needs 1000 * 3001 = 3,001,000 bytes. The size is computed in
// qsizetype because side 30000 already comes to 2,700,030,000, more than an int holds.
QString writeLargePng(const QString &path, int side)
{
    // Each row: the filter byte 0, then black pixels; zlib squeezes them to almost nothing.
    const QByteArray rows(qsizetype(side) * (1 + 3 * qsizetype(side)), '\0');
    QByteArray compressed = qCompress(rows, 1);
    compressed.remove(0, 4); // qCompress puts the length before the zlib stream
    // Builds one PNG chunk: the length of the body, the type, the body, then a checksum over type
    // and body but not over the length.
    const auto chunk = [](const QByteArray &type, const QByteArray &body) {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // The byte order is left at QDataStream's default, big-endian, which is what PNG uses,
        // unlike the little-endian formats elsewhere here.
        out << quint32(body.size());
        bytes += type + body;
        // A second stream opened for appending is needed: type and body were added to `bytes`
        // directly, so `out` still stands after the length and would overwrite the type.
        QDataStream crc(&bytes, QIODevice::Append);
        crc << quint32(crc32(type + body));
        return bytes;
    };
    QByteArray header;
    QDataStream out(&header, QIODevice::WriteOnly);
    // Width and height, then 8 bits per channel and colour type 2, RGB. This has to agree with the
    // three bytes per pixel used for the row size above.
    out << quint32(side) << quint32(side) << quint8(8) << quint8(2) << quint8(0) << quint8(0) << quint8(0);
    // The signature is given with its length, and the chunk order is fixed: the header first, then
    // the image data, then an empty end chunk.
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", compressed)
        + chunk("IEND", QByteArray());
    return writeFile(path, png) ? path : QString();
}

QString writePlyPointCloud(const QString &path, int count)
{
    QByteArray text = "ply\nformat ascii 1.0\n";
    text += "element vertex " + QByteArray::number(count) + "\n";
    text += "property float x\nproperty float y\nproperty float z\nend_header\n";
    // A spiral over the sphere spreads the points evenly.
    const double golden = M_PI * (3.0 - std::sqrt(5.0));
    for (int i = 0; i < count; ++i) {
        // The half step keeps points off the poles, where the radius would be 0. For count = 2 the
        // heights are 0.5 and -0.5.
        const double y = 1.0 - 2.0 * (i + 0.5) / count;
        const double r = std::sqrt(1.0 - y * y);
        text += QString("%1 %2 %3\n").arg(r * std::cos(golden * i)).arg(y).arg(r * std::sin(golden * i)).toLatin1();
    }
    return writeFile(path, text) ? path : QString();
}

QString writeMetaImageVolume(const QString &path, int size)
{
    // One arg call replaces all three %1 marks, so size 16 gives "16 16 16". LOCAL says that the
    // voxels follow in this same file right after that line, so it must remain the last header
    // line.
    QByteArray bytes = QStringLiteral("ObjectType = Image\nNDims = 3\nDimSize = %1 %1 %1\nElementSpacing = 1 1 1\n"
                                      "ElementType = MET_UCHAR\nElementDataFile = LOCAL\n")
                           .arg(size)
                           .toLatin1();
    bytes.reserve(bytes.size() + size * size * size);
    // Distances in units of a 16-voxel volume, so every size shows the same ball.
    const float centre = (size - 1) / 2.0f;
    // For size 32 the unit is 0.5 and the centre lies at 15.5, so 14 voxels from the centre count
    // as distance 7, the ball's edge.
    const float unit = 16.0f / size;
    // x runs fastest and z slowest, the order in which MetaImage stores voxels.
    for (int z = 0; z < size; ++z)
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const double d = QVector3D(x - centre, y - centre, z - centre).length() * unit;
                // The value falls by 30 per unit from the centre to about 46 just inside the edge,
                // then drops to 0. In a 16-voxel volume the centre lies between voxels, so the
                // brightest ones are 0.87 away and hold 255 - 25 = 230.
                bytes.append(char(d < 7 ? 255 - int(d * 30) : 0));
            }
    return writeFile(path, bytes) ? path : QString();
}

namespace {

// Numbers entities of a STEP exchange file as they are added.
class StepEntities
{
public:
    // Answers the number the entity was given, counting from 1, for later entities to refer to as
    // #n. Parts therefore have to be added before whatever uses them.
    int add(const QString &entity)
    {
        // The number is filled in first and the entity's text last, so nothing inside that text is
        // scanned for placeholders. The size is read before the append, hence the + 1 here and not
        // in the answer.
        m_lines << QString("#%1 = %2;").arg(m_lines.size() + 1).arg(entity);
        return int(m_lines.size());
    }
    // Wraps the entities collected so far in a fixed header and footer. With nothing variable in
    // the header, equal entities give equal bytes.
    QByteArray data() const
    {
        return "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION(('box'),'2;1');\n"
               "FILE_NAME('box.step','2026-01-01T00:00:00',(''),(''),'solidpane tests','','');\n"
               "FILE_SCHEMA(('AUTOMOTIVE_DESIGN { 1 0 10303 214 1 1 1 1 }'));\nENDSEC;\nDATA;\n"
            + m_lines.join('\n').toLatin1() + "\nENDSEC;\nEND-ISO-10303-21;\n";
    }

private:
    // The entry at position i is entity #i+1, so entries must not be removed or reordered once a
    // number has been handed out.
    QStringList m_lines;
};

// STEP requires a decimal point in real numbers, which the fixed format ensures: 10 becomes 10.0.
// One decimal is enough for the values passed here, which are 0, 1, -1 and 10.
QString stepTriple(const QVector3D &v)
{
    return QString("(%1,%2,%3)").arg(double(v.x()), 0, 'f', 1).arg(double(v.y()), 0, 'f', 1).arg(double(v.z()), 0, 'f', 1);
}

} // namespace

// Describes a cube from the origin to (10, 10, 10) mm as a solid with exact faces, not as
// triangles. It is built from the bottom up: product and units, vertices, edges, faces, shell,
// solid, and last the link between shape and product.
QString writeStepBox(const QString &path)
{
    StepEntities step;
    const int app = step.add("APPLICATION_CONTEXT('automotive design')");
    step.add(QString("APPLICATION_PROTOCOL_DEFINITION('international standard','automotive_design',2000,#%1)").arg(app));
    const int productContext = step.add(QString("PRODUCT_CONTEXT('',#%1,'mechanical')").arg(app));
    const int product = step.add(QString("PRODUCT('box','box','',(#%1))").arg(productContext));
    const int formation = step.add(QString("PRODUCT_DEFINITION_FORMATION('','',#%1)").arg(product));
    const int definitionContext = step.add(QString("PRODUCT_DEFINITION_CONTEXT('part definition',#%1,'design')").arg(app));
    const int definition = step.add(QString("PRODUCT_DEFINITION('design','',#%1,#%2)").arg(formation).arg(definitionContext));
    const int shape = step.add(QString("PRODUCT_DEFINITION_SHAPE('','',#%1)").arg(definition));
    const int length = step.add("( LENGTH_UNIT() NAMED_UNIT(*) SI_UNIT(.MILLI.,.METRE.) )");
    const int angle = step.add("( NAMED_UNIT(*) PLANE_ANGLE_UNIT() SI_UNIT($,.RADIAN.) )");
    const int solidAngle = step.add("( NAMED_UNIT(*) SI_UNIT($,.STERADIAN.) SOLID_ANGLE_UNIT() )");
    const int uncertainty = step.add(QString("UNCERTAINTY_MEASURE_WITH_UNIT(LENGTH_MEASURE(1.E-07),#%1,"
                                             "'distance_accuracy_value','confusion accuracy')").arg(length));
    // Ties the three units and the tolerance to the geometry. Because length is in millimetres
    // here, the 10 in the coordinates means 10 mm.
    const int context = step.add(QString("( GEOMETRIC_REPRESENTATION_CONTEXT(3) GLOBAL_UNCERTAINTY_ASSIGNED_CONTEXT((#%1)) "
                                         "GLOBAL_UNIT_ASSIGNED_CONTEXT((#%2,#%3,#%4)) REPRESENTATION_CONTEXT('3D','box') )")
                                     .arg(uncertainty).arg(length).arg(angle).arg(solidAngle));
    const auto point = [&](const QVector3D &v) { return step.add("CARTESIAN_POINT(''," + stepTriple(v) + ")"); };
    const auto direction = [&](const QVector3D &v) { return step.add("DIRECTION(''," + stepTriple(v) + ")"); };
    // Arguments are evaluated before `add` runs, so the point and the two directions have their
    // numbers before the placement that names them. `axis` is the local Z, for a plane its normal,
    // and `reference` the local X, which must not be parallel to it.
    const auto placement = [&](const QVector3D &origin, const QVector3D &axis, const QVector3D &reference) {
        return step.add(QString("AXIS2_PLACEMENT_3D('',#%1,#%2,#%3)")
                            .arg(point(origin)).arg(direction(axis)).arg(direction(reference)));
    };

    // Corner i has x, y, z = bits 0, 1, 2 of i, scaled to 10 mm.
    const auto corner = [](int i) { return QVector3D(i & 1, (i >> 1) & 1, (i >> 2) & 1) * 10.f; };
    // vertices[i] holds the entity number for corner i, not a position or coordinate.
    QVector<int> vertices;
    for (int i = 0; i < 8; ++i)
        vertices << step.add(QString("VERTEX_POINT('',#%1)").arg(point(corner(i))));
    // Edges join corners one bit apart, from the lower corner number to the higher.
    QHash<QPair<int, int>, int> edges;
    // Setting one clear bit at a time finds each of the 12 edges once, four per axis. Corner 1 has
    // bits 2 and 4 clear and so starts the edges to corners 3 and 5.
    for (int a = 0; a < 8; ++a)
        for (int bit : {1, 2, 4})
            if (!(a & bit)) {
                const int b = a | bit;
                const QVector3D along = corner(b) - corner(a);
                // The direction is a unit vector, and the 10.0 beside it is the edge's length; it
                // must change together with the scale in `corner`.
                const int vector = step.add(QString("VECTOR('',#%1,10.0)").arg(direction(along.normalized())));
                const int line = step.add(QString("LINE('',#%1,#%2)").arg(point(corner(a))).arg(vector));
                // The key has the lower corner first, which holds here as b is a with a bit added.
                // Both faces meeting at an edge look up this one entity, and that sharing is what
                // joins the faces into a closed shell.
                edges[{a, b}] = step.add(QString("EDGE_CURVE('',#%1,#%2,#%3,.T.)").arg(vertices[a]).arg(vertices[b]).arg(line));
            }

    // Faces: a fixed axis bit at 0 or 1, corners walked so the normal points outwards.
    QStringList faces;
    for (int bit : {1, 2, 4})
        for (int side : {0, 1}) {
            // u and v are the two bits other than `bit`: 2 and 4 for bit 1, 1 and 4 for bit 2, 1
            // and 2 for bit 4.
            const int u = bit == 1 ? 2 : 1;
            const int v = bit == 4 ? 2 : 4;
            const int base = side ? bit : 0;
            // Changing one bit per step walks round the face without crossing it. For bit 1 and
            // side 1 the loop is 1, 3, 7, 5.
            QVector<int> loop{base, base | u, base | u | v, base | v};
            const QVector3D normal = QVector3D(bit == 1, bit == 2, bit == 4) * (side ? 1.f : -1.f);
            // The cross product of the first two edges shows which way the loop turns. For 1, 3,
            // 7, 5 it points to +x like the normal, so the loop stays; on the opposite side 0, 2,
            // 6, 4 turns the wrong way and is reversed.
            const QVector3D turn = QVector3D::crossProduct(corner(loop[1]) - corner(loop[0]), corner(loop[2]) - corner(loop[1]));
            if (QVector3D::dotProduct(turn, normal) < 0)
                std::reverse(loop.begin(), loop.end());
            QStringList oriented;
            for (int k = 0; k < 4; ++k) {
                // The modulo closes the loop by leading from the last corner back to the first.
                const int from = loop[k], to = loop[(k + 1) % 4];
                // Edges are stored from lower to higher corner, so a step downwards uses the same
                // edge against its direction. In the loop 1, 3, 7, 5 the steps 7 to 5 and 5 to 1
                // are marked .F., the other two .T.
                const bool forward = from < to;
                const int edge = edges.value(forward ? qMakePair(from, to) : qMakePair(to, from));
                oriented << QString("#%1").arg(step.add(QString("ORIENTED_EDGE('',*,*,#%1,%2)").arg(edge).arg(forward ? ".T." : ".F.")));
            }
            const int edgeLoop = step.add("EDGE_LOOP('',(" + oriented.join(',') + "))");
            const int bound = step.add(QString("FACE_OUTER_BOUND('',#%1,.T.)").arg(edgeLoop));
            // Any direction within the plane would do. Y serves the faces across X, and X the
            // others, so it is at right angles to the normal in each case.
            const QVector3D reference = bit == 1 ? QVector3D(0, 1, 0) : QVector3D(1, 0, 0);
            // The base corner lies on the face for both sides, so it can be the plane's origin.
            // The plane's normal already points outwards, hence the .T. in the face that uses it.
            const int plane = step.add(QString("PLANE('',#%1)").arg(placement(corner(base), normal, reference)));
            faces << QString("#%1").arg(step.add(QString("ADVANCED_FACE('',(#%1),#%2,.T.)").arg(bound).arg(plane)));
        }
    const int shell = step.add("CLOSED_SHELL('',(" + faces.join(',') + "))");
    const int solid = step.add(QString("MANIFOLD_SOLID_BREP('box',#%1)").arg(shell));
    const int origin = placement(QVector3D(0, 0, 0), QVector3D(0, 0, 1), QVector3D(1, 0, 0));
    // Joins the solid to the units; the entity after it links this representation to the product's
    // shape, without which the geometry would belong to no product.
    const int representation = step.add(QString("ADVANCED_BREP_SHAPE_REPRESENTATION('',(#%1,#%2),#%3)")
                                            .arg(origin).arg(solid).arg(context));
    step.add(QString("SHAPE_DEFINITION_REPRESENTATION(#%1,#%2)").arg(shape).arg(representation));
    return writeFile(path, step.data()) ? path : QString();
}

// Stores the mesh once and places it `parts` times, so the binary data does not grow with the
// number of parts. Triangles are rounded up to a full grid: 1000 give n = 23 and 2 * 23 * 23 =
// 1058. The cap at n = 255 limits a part to 130,050 triangles and lets its 256 * 256 vertex
// numbers fit 16 bits.
QString writeGlbOfSharedMesh(const QString &path, int parts, int trianglesPerPart)
{
    // The mesh: a square grid of n x n cells, two triangles each, in the unit square.
    const int n = qBound(1, int(std::ceil(std::sqrt(trianglesPerPart / 2.0))), 255);
    QVector<float> positions;
    // Vertex (i, j) gets the number i * (n + 1) + j, which the index loop relies on. The wave's
    // height of 0.05 is repeated in the accessor bounds below.
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j)
            positions << float(i) / n << float(j) / n << 0.05f * std::sin(6.f * i / n);
    QVector<quint16> indices;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            // For n = 23 a row has 24 vertices, so cell (1, 2) has its corner at 26 and the one
            // above at 50. Both triangles of the cell share the diagonal from `corner` to `above`
            // + 1.
            const auto corner = quint16(i * (n + 1) + j);
            const auto above = quint16(corner + n + 1);
            indices << corner << above << quint16(above + 1) << corner << quint16(above + 1) << quint16(corner + 1);
        }
    gltfwriter::Buffer buffer;
    const int position = buffer.addFloats(positions, "VEC3", (n + 1) * (n + 1), numbers({0, 0, -0.05}),
                                          numbers({1, 1, 0.05}));
    const int index = buffer.addIndices(indices);
    const QJsonObject mesh{{"name", "Tile"},
                           {"primitives", QJsonArray{QJsonObject{{"attributes", QJsonObject{{"POSITION", position}}},
                                                                 {"indices", index}}}}};
    // The parts side by side in a square.
    const int side = qMax(1, int(std::ceil(std::sqrt(double(parts)))));
    QJsonArray nodes;
    QJsonArray roots;
    for (int k = 0; k < parts; ++k) {
        // The tiles are 1 wide and placed 1.1 apart, which leaves a gap of 0.1. With side 3, part
        // 5 stands in column 2 of row 1, at (2.2, 1.1). Each node is a root of its own.
        nodes.append(QJsonObject{{"mesh", 0}, {"translation", numbers({1.1 * (k % side), 1.1 * (k / side), 0})}});
        roots.append(k);
    }
    const QJsonObject document{{"scenes", QJsonArray{QJsonObject{{"nodes", roots}}}},
                               {"nodes", nodes},
                               {"meshes", QJsonArray{mesh}}};
    return writeGlb(path, document, buffer);
}

QString writeBinaryStlGrid(const QString &path, int triangles)
{
    // A square grid of n x n cells, two triangles per cell, gently waved in z.
    const int n = qMax(1, int(std::ceil(std::sqrt(triangles / 2.0))));
    // The file states the number actually written, which can exceed the request: 1000 asked for
    // gives n = 23 and 1058 triangles. Readers rely on this count, so it must match the loops
    // below.
    const quint32 count = quint32(2 * n * n);
    // Binary STL starts with an 80-byte header, here all zeros, and a 4-byte count. Each triangle
    // then takes 50 bytes: twelve 4-byte floats and a 2-byte field.
    QByteArray bytes(80, '\0');
    bytes.reserve(84 + int(count) * 50);
    // Appending keeps the 80 header bytes; a stream opened with WriteOnly alone would start by
    // clearing them.
    QDataStream out(&bytes, QIODevice::Append);
    out.setByteOrder(QDataStream::LittleEndian);
    out.setFloatingPointPrecision(QDataStream::SinglePrecision);
    out << count;
    // The height depends on the grid position alone, so neighbouring triangles compute identical
    // corners and the surface has no gaps.
    const auto height = [n](int i, int j) { return 0.05f * std::sin(6.f * i / n) * std::cos(6.f * j / n); };
    // Writes one record in STL's order: the normal, the three corners, then the 2-byte field left
    // at 0.
    const auto write = [&](const QVector3D &a, const QVector3D &b, const QVector3D &c) {
        const QVector3D normal = QVector3D::normal(a, b, c);
        for (const QVector3D &v : {normal, a, b, c})
            out << v.x() << v.y() << v.z();
        out << quint16(0);
    };
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            // Gives a corner of the current cell by offsets of 0 or 1. The two triangles below
            // share the diagonal from (0, 0) to (1, 1) and run counter-clockwise seen from +z.
            const auto at = [&](int di, int dj) {
                return QVector3D(float(i + di) / n, float(j + dj) / n, height(i + di, j + dj));
            };
            write(at(0, 0), at(1, 0), at(1, 1));
            write(at(0, 0), at(1, 1), at(0, 1));
        }
    return writeFile(path, bytes) ? path : QString();
}

namespace {

// `count` points on the unit sphere along a spiral, which spreads them evenly.
QVector<QVector3D> spherePoints(int count)
{
    QVector<QVector3D> points;
    points.reserve(count);
    const double golden = M_PI * (3.0 - std::sqrt(5.0));
    for (int i = 0; i < count; ++i) {
        // The points come out from top to bottom, half a step away from each pole: four points
        // have the heights 0.75, 0.25, -0.25 and -0.75. Each is turned by the golden angle, about
        // 137.5 degrees, from the one before.
        const double y = 1.0 - 2.0 * (i + 0.5) / count;
        const double r = std::sqrt(1.0 - y * y);
        points.append(QVector3D(float(r * std::cos(golden * i)), float(y), float(r * std::sin(golden * i))));
    }
    return points;
}

// Fixed notation with six decimals avoids exponents such as 1e-05, which the default number format
// would give for small values. No line end is added, since some formats put more on the line.
QByteArray fixedText(const QVector3D &point)
{
    return QString("%1 %2 %3").arg(point.x(), 0, 'f', 6).arg(point.y(), 0, 'f', 6).arg(point.z(), 0, 'f', 6).toLatin1();
}

// `count` must equal the number of vertices the caller then adds. The header ends with the line
// break after end_header, and in the binary form the data starts at the very next byte.
QByteArray plyHeader(const char *format, int count)
{
    return "ply\nformat " + QByteArray(format) + " 1.0\nelement vertex " + QByteArray::number(count)
           + "\nproperty float x\nproperty float y\nproperty float z\nend_header\n";
}

} // namespace

// The same points go into each format, so the results can be compared with one another. Most cases
// just fill `bytes` for the shared write at the end; the glTF case writes its own file and returns
// directly.
QString writePointCloud(const QString &path, PointCloud format, int count)
{
    const QVector<QVector3D> points = spherePoints(count);
    QByteArray bytes;
    switch (format) {
    case PointCloud::AsciiPly:
        bytes = plyHeader("ascii", count);
        for (const QVector3D &p : points)
            bytes += fixedText(p) + '\n';
        break;
    case PointCloud::BinaryPly: {
        bytes = plyHeader("binary_little_endian", count);
        // Appends after the text header. As in the other binary writers, both the byte order and
        // the single precision must be set, or the values would not be the 4-byte little-endian
        // floats the header announces.
        QDataStream out(&bytes, QIODevice::Append);
        out.setByteOrder(QDataStream::LittleEndian);
        out.setFloatingPointPrecision(QDataStream::SinglePrecision);
        for (const QVector3D &p : points)
            out << p.x() << p.y() << p.z();
        break;
    }
    case PointCloud::Pts:
        // The first line holds the number of points; each point's line then ends with the same
        // four fixed values.
        bytes = QByteArray::number(count) + '\n';
        for (const QVector3D &p : points)
            bytes += fixedText(p) + " 0 200 200 200\n";
        break;
    case PointCloud::Vtp: {
        bytes = "<?xml version=\"1.0\"?>\n<VTKFile type=\"PolyData\" version=\"1.0\" byte_order=\"LittleEndian\">\n"
                "<PolyData>\n<Piece NumberOfPoints=\"" + QByteArray::number(count) + "\" NumberOfVerts=\""
                + QByteArray::number(count) + "\" NumberOfLines=\"0\" NumberOfStrips=\"0\" NumberOfPolys=\"0\">\n"
                "<Points><DataArray type=\"Float32\" NumberOfComponents=\"3\" format=\"ascii\">\n";
        for (const QVector3D &p : points)
            bytes += fixedText(p) + '\n';
        // VTK draws points through cells, here one cell per point. The offsets say where each
        // cell's part of the connectivity list ends, so they start at 1: three points give "0 1 2"
        // and "1 2 3".
        QByteArray connectivity, offsets;
        for (int i = 0; i < count; ++i) {
            connectivity += QByteArray::number(i) + ' ';
            offsets += QByteArray::number(i + 1) + ' ';
        }
        bytes += "</DataArray></Points>\n<Verts>\n<DataArray type=\"Int64\" Name=\"connectivity\" format=\"ascii\">\n"
                 + connectivity + "\n</DataArray>\n<DataArray type=\"Int64\" Name=\"offsets\" format=\"ascii\">\n" + offsets
                 + "\n</DataArray>\n</Verts>\n</Piece>\n</PolyData>\n</VTKFile>\n";
        break;
    }
    case PointCloud::GltfPoints: {
        gltfwriter::Buffer buffer;
        QVector<float> positions;
        for (const QVector3D &p : points)
            positions << p.x() << p.y() << p.z();
        const int position = buffer.addFloats(positions, "VEC3", count, numbers({-1, -1, -1}), numbers({1, 1, 1}));
        // Mode 0 makes the vertices points; without it glTF assumes triangles. No indices are
        // needed, as the points are drawn in stored order.
        const QJsonObject primitive{{"attributes", QJsonObject{{"POSITION", position}}}, {"mode", 0}};
        const QJsonObject document{{"scenes", QJsonArray{QJsonObject{{"nodes", QJsonArray{0}}}}},
                                   {"nodes", QJsonArray{QJsonObject{{"mesh", 0}}}},
                                   {"meshes", QJsonArray{QJsonObject{{"primitives", QJsonArray{primitive}}}}}};
        return writeGltf(path, document, buffer);
    }
    case PointCloud::ObjPoints:
        for (const QVector3D &p : points)
            bytes += "v " + fixedText(p) + '\n';
        // One `p` element names all the points, counting from 1 as OBJ does: "p 1 2 3" for three.
        // Vertices that no element uses may be ignored by a reader.
        bytes += 'p';
        for (int i = 1; i <= count; ++i)
            bytes += ' ' + QByteArray::number(i);
        bytes += '\n';
        break;
    }
    return writeFile(path, bytes) ? path : QString();
}

QString writeTorusObj(const QString &path, bool triangles)
{
    // 48 steps round the ring and 12 round the tube give 576 vertices and as many cells, written
    // as 576 quads or 1152 triangles. The ring has radius 1 and lies in the XZ plane, and the tube
    // has radius 0.25.
    constexpr int around = 48, across = 12;
    QByteArray text = "# torus\n";
    for (int i = 0; i < around; ++i)
        for (int j = 0; j < across; ++j) {
            const double u = 2 * M_PI * i / around, v = 2 * M_PI * j / across;
            const double r = 1 + 0.25 * std::cos(v);
            text += "v " + fixedText(QVector3D(float(r * std::cos(u)), float(0.25 * std::sin(v)), float(r * std::sin(u))))
                    + '\n';
        }
    // Both directions wrap round, so the seams reuse the first vertices instead of repeating them,
    // and the surface is closed. The last vertex is index(47, 11) = 576, while index(48, 12) leads
    // back to 1.
    const auto index = [](int i, int j) { return QByteArray::number((i % around) * across + j % across + 1); };
    for (int i = 0; i < around; ++i)
        for (int j = 0; j < across; ++j) {
            // The four corners go round the cell, so they can be written as one quad or be split
            // along the diagonal from a to c.
            const QByteArray a = index(i, j), b = index(i + 1, j), c = index(i + 1, j + 1), d = index(i, j + 1);
            text += triangles ? "f " + a + ' ' + b + ' ' + c + "\nf " + a + ' ' + c + ' ' + d + '\n'
                              : "f " + a + ' ' + b + ' ' + c + ' ' + d + '\n';
        }
    return writeFile(path, text) ? path : QString();
}

// Writes any content unchanged, including none: empty `bytes` make an empty file and still count
// as success.
QString writeBytes(const QString &path, const QByteArray &bytes)
{
    return writeFile(path, bytes) ? path : QString();
}

} // namespace fixtures
