#include "malformed.h"

#include "fixtures.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace malformed {

namespace {

// A literal with the NUL bytes inside it.
template <size_t N> QByteArray bytes(const char (&text)[N])
{
    return QByteArray(text, int(N - 1));
}

QByteArray vtkXml(const char *type)
{
    return QByteArray("<?xml version=\"1.0\"?>\n<VTKFile type=\"") + type
        + "\" version=\"0.1\" byte_order=\"LittleEndian\">\n<" + type
        + " WholeExtent=\"0 99 0 99 0 99\">\n<Piece NumberOfPoints=\"100000\" NumberOfCells=\"100000\" "
          "NumberOfPolys=\"100000\" Extent=\"0 99 0 99 0 99\">\n<Points>\n<DataArray type=\"Float32\" "
          "NumberOfComponents=\"3\" format=\"binary\">";
}

struct Opening
{
    const char *suffix;
    QByteArray bytes;
};

const QList<Opening> &openings()
{
    static const QByteArray exodusHdf = bytes("\x89HDF\r\n\x1a\n\0\0\0\0\0\x08\x08\0\x04\0\x10\0");
    static const QByteArray metaImage = "ObjectType = Image\nNDims = 3\nDimSize = 64 64 64\nElementSpacing = 1 1 1\n"
                                        "ElementType = MET_UCHAR\nElementDataFile = LOCAL\n";
    static const QByteArray nrrd = "NRRD0004\ntype: uchar\ndimension: 3\nsizes: 64 64 64\nencoding: raw\n\n";
    static const QByteArray iges =
        "                                                                        S      1\n"
        "1H,,1H;,4HSLOT,37H$1$DUA2:[IGESLIB.BDRAFT.B2I]SLOT.IGS;,                G      1\n";
    static const QByteArray step = "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION(('x'),'2;1');\n"
                                   "FILE_SCHEMA(('AUTOMOTIVE_DESIGN'));\nENDSEC;\nDATA;\n#1=CARTESIAN_POINT('',(";
    static const QByteArray zip = bytes("PK\x03\x04\x14\0\0\0\x08\0");
    static const QList<Opening> table = {
        {"3ds", bytes("MM\xff\xff\xff\x7f\x02\0\x0a\0\0\0\x03\0\0\0=\x3d\xff\xff\0\0")},
        {"3mf", zip},
        {"abc", bytes("Ogawa\xff\0\x01")},
        {"brep", "DBRep_DrawableShape\n\nCASCADE Topology V1, (c) Matra-Datavision\nLocations 3\n1\n"},
        {"dae", "<?xml version=\"1.0\"?>\n<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" "
                "version=\"1.4.1\"><library_geometries><geometry id=\"g\"><mesh><source id=\"s\">"
                "<float_array id=\"a\" count=\"999999\">1 2 3 "},
        {"dcm", QByteArray(128, '\0') + bytes("DICM\x02\0\0\0UL\x04\0\xff\xff\xff\x7f\x02\0\x10\0UI")},
        {"dxf", "0\nSECTION\n2\nENTITIES\n0\n3DFACE\n8\n0\n10\n"},
        {"e", exodusHdf},
        {"ex2", bytes("CDF\x01\0\0\0\x01\0\0\0\x0a\0\0\0\x03")},
        {"exo", exodusHdf},
        {"fbx", bytes("Kaydara FBX Binary  \0\x1a\0\xe8\x1c\0\0")},
        {"g", bytes("CDF\x02\0\0\0\x01")},
        {"glb", bytes("glTF\x02\0\0\0\xff\xff\xff\x7f\xff\xff\0\0JSON{\"asset\":")},
        {"gltf", "{\"asset\":{\"version\":\"2.0\"},\"scenes\":[{\"nodes\":[0]}],\"nodes\":[{\"mesh\":0}],"},
        {"gml", "<?xml version=\"1.0\"?>\n<core:CityModel xmlns:core=\"http://www.opengis.net/citygml/2.0\" "
                "xmlns:gml=\"http://www.opengis.net/gml\"><gml:posList srsDimension=\"3\">"},
        {"igs", iges},
        {"iges", iges},
        {"mha", metaImage},
        {"mhd", metaImage},
        {"nhrd", nrrd},
        {"nrrd", nrrd},
        {"obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2//1 3//1 "},
        {"off", "OFF\n100000 100000 0\n"},
        {"ply", "ply\nformat binary_little_endian 1.0\nelement vertex 100000\nproperty float x\nproperty float y\n"
                "property float z\nelement face 100000\nproperty list uchar int vertex_indices\nend_header\n"},
        {"pts", "1000000\n"},
        {"spz", bytes("\x1f\x8b\x08\0\0\0\0\0\0\x03")},
        {"step", step},
        {"stl", QByteArray(80, ' ') + bytes("\x40\x42\x0f\0")},
        {"stp", step},
        {"usd", "#usda 1.0\n(\n    defaultPrim = \"Root\"\n)\ndef Mesh \"Root\" {\n    point3f[] points = ["},
        {"usda", "#usda 1.0\n(\n"},
        {"usdc", bytes("PXR-USDC\0\x08\0\0\0\0\0\0")},
        {"usdz", zip},
        {"vdb", bytes("\x20\x42\x44\x56\0\0\0\0\xdf\0\0\0")},
        {"vtk", "# vtk DataFile Version 3.0\nnoise\nBINARY\nDATASET POLYDATA\nPOINTS 100000 float\n"},
        {"vti", vtkXml("ImageData")},
        {"vtm", "<?xml version=\"1.0\"?>\n<VTKFile type=\"vtkMultiBlockDataSet\" version=\"1.0\">\n"
                "<vtkMultiBlockDataSet>\n<DataSet index=\"0\" file=\""},
        {"vtp", vtkXml("PolyData")},
        {"vtr", vtkXml("RectilinearGrid")},
        {"vts", vtkXml("StructuredGrid")},
        {"vtu", vtkXml("UnstructuredGrid")},
        {"wrl", "#VRML V2.0 utf8\nShape { geometry IndexedFaceSet { coordIndex [ 0 1 99999 -1 ] coord Coordinate "
                "{ point [ "},
        {"x", "xof 0303txt 0032\nMesh {\n100000;\n"},
    };
    return table;
}

QByteArray randomBytes(QRandomGenerator &random, int size)
{
    QByteArray noise(size, '\0');
    for (char &byte : noise)
        byte = char(random.bounded(256));
    return noise;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes `bytes` as `name` in `folder`.
Case write(const QString &folder, const QString &label, const QString &name, const QByteArray &bytes)
{
    return {label, fixtures::writeBytes(QDir(folder).filePath(name), bytes)};
}

// A valid fixture (written by `writer` to a scratch name) with `edit` applied;
// no file when `edit` finds nothing to change.
template <typename Writer, typename Edit>
Case edited(const QString &folder, const QString &label, const QString &name, Writer writer, Edit edit)
{
    const QString scratch = QDir(folder).filePath(QStringLiteral("valid-") + name);
    if (writer(scratch).isEmpty())
        return {label, QString()};
    QByteArray content = readAll(scratch);
    QFile::remove(scratch);
    if (!edit(content))
        return {label, QString()};
    return write(folder, label, name, content);
}

// The same with its first `fraction` of bytes only.
template <typename Writer>
Case truncated(const QString &folder, const QString &label, const QString &name, Writer writer, double fraction)
{
    return edited(folder, label, name, writer, [fraction](QByteArray &content) {
        content.truncate(qMax(1, int(content.size() * fraction)));
        return true;
    });
}

QByteArray littleEndian32(quint32 value)
{
    QByteArray out;
    QDataStream stream(&out, QIODevice::WriteOnly);
    stream.setByteOrder(QDataStream::LittleEndian);
    stream << value;
    return out;
}

} // namespace

QByteArray openingBytes(const QString &suffix)
{
    for (const Opening &opening : openings())
        if (suffix == QLatin1String(opening.suffix))
            return opening.bytes;
    return QByteArray();
}

QList<Case> writeNoise(const QString &folder, const QStringList &suffixes, quint32 seed)
{
    QRandomGenerator random(seed);
    QList<Case> cases;
    for (const QString &suffix : suffixes) {
        cases << write(folder, QStringLiteral("random bytes .%1").arg(suffix), QStringLiteral("noise.%1").arg(suffix),
                       randomBytes(random, random.bounded(16, 4096)));
        const QByteArray opening = openingBytes(suffix);
        if (!opening.isEmpty())
            cases << write(folder, QStringLiteral("opening bytes, then random .%1").arg(suffix),
                           QStringLiteral("opening.%1").arg(suffix),
                           opening + randomBytes(random, random.bounded(16, 4096)));
    }
    return cases;
}

QList<Case> writeBroken(const QString &folder)
{
    const auto grid = [](const QString &path) { return fixtures::writeBinaryStlGrid(path, 2000); };
    const auto cameras = [](const QString &path) { return fixtures::writeGltfWithCameras(path); };
    const auto ply = [](const QString &path) { return fixtures::writePlyPointCloud(path, 500); };
    const auto volume = [](const QString &path) { return fixtures::writeMetaImageVolume(path); };
    const auto replace = [](const QByteArray &from, const QByteArray &to) {
        return [from, to](QByteArray &content) {
            const bool found = content.contains(from);
            content.replace(from, to);
            return found;
        };
    };

    QList<Case> cases = {
        write(folder, "empty .stl", "empty.stl", QByteArray()),
        write(folder, "empty .step", "empty.step", QByteArray()),
        write(folder, "empty .gltf", "empty.gltf", QByteArray()),
        write(folder, "a single byte .obj", "byte.obj", "v"),

        truncated(folder, "binary STL cut in half", "half-grid.stl", grid, 0.5),
        truncated(folder, "binary STL cut after its count", "count-only.stl", grid, 84.5 / (84 + 50 * 2000)),
        truncated(folder, "ASCII STL cut in half", "half-cube.stl", fixtures::writeAsciiStlCube, 0.5),
        truncated(folder, "OBJ cut in half", "half-cube.obj", fixtures::writeObjCube, 0.5),
        truncated(folder, "PLY cut in half", "half-points.ply", ply, 0.5),
        truncated(folder, "MetaImage cut in half", "half-ball.mha", volume, 0.5),
        truncated(folder, "MetaImage cut inside its header", "header-ball.mha", volume, 0.01),
        truncated(folder, "glTF cut in half", "half-cameras.gltf", cameras, 0.5),
        truncated(folder, "animated glTF cut at 90 %", "cut-moving.gltf", fixtures::writeAnimatedGltf, 0.9),
        truncated(folder, "STEP cut in half", "half-box.step", fixtures::writeStepBox, 0.5),

        edited(folder, "binary STL that begins with solid", "solid-grid.stl", grid,
               [](QByteArray &content) { return !content.replace(0, 6, "solid ").isEmpty(); }),
        edited(folder, "binary STL counting a billion triangles", "billion.stl", grid,
               [](QByteArray &content) { return !content.replace(80, 4, littleEndian32(1000000000)).isEmpty(); }),
        edited(folder, "PLY with a wrong magic", "plx.ply", ply, replace("ply\n", "plx\n")),
        edited(folder, "PLY counting more points than it has", "more-points.ply", ply,
               replace("element vertex 500", "element vertex 2147483647")),
        edited(folder, "MetaImage of an unknown element type", "nope.mha", volume,
               replace("MET_UCHAR", "MET_NOPE")),
        edited(folder, "MetaImage claiming 100000^3 voxels", "huge.mha", volume,
               replace("DimSize = 16 16 16", "DimSize = 100000 100000 100000")),
        edited(folder, "MetaImage with negative sizes", "negative.mha", volume,
               replace("DimSize = 16 16 16", "DimSize = -16 16 -16")),
        edited(folder, "glTF of version 9", "version9.gltf", cameras, replace("\"2.0\"", "\"9.0\"")),
        edited(folder, "glTF whose accessors outrun their buffer", "outrun.gltf", cameras,
               replace("\"count\": 36", "\"count\": 3600000")),
        edited(folder, "glTF whose nodes name missing meshes", "missing-mesh.gltf", cameras,
               replace("\"mesh\": 0", "\"mesh\": 77")),
        write(folder, "OBJ with faces of missing vertices", "far-faces.obj",
              "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 99999\nf -5 -6 -7\nf 0 0 0\n"),
        write(folder, "PLY with faces of missing vertices", "far-faces.ply",
              "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
              "element face 2\nproperty list uchar int vertex_indices\nend_header\n0 0 0\n1 0 0\n0 1 0\n"
              "3 0 1 99999\n3 -1 -2 -3\n"),
        write(folder, "legacy VTK with a negative point count", "negative.vtk",
              "# vtk DataFile Version 3.0\nx\nASCII\nDATASET POLYDATA\nPOINTS -5 float\n0 0 0\nPOLYGONS 1 4\n3 0 1 2\n"),
        write(folder, "NRRD larger than its data", "larger.nrrd",
              QByteArray("NRRD0004\ntype: float\ndimension: 3\nsizes: 4096 4096 4096\nencoding: raw\n\n")
                  + QByteArray(64, '\x7f')),
    };
    return cases;
}

QString writeOpeningNoise(const QString &path, quint32 seed, int size)
{
    const QByteArray opening = openingBytes(QFileInfo(path).suffix().toLower());
    if (opening.isEmpty())
        return QString();
    QRandomGenerator random(seed);
    return fixtures::writeBytes(path, opening + randomBytes(random, size));
}

QString writeOverclaimingOff(const QString &path, qint64 vertices)
{
    return fixtures::writeBytes(path, QStringLiteral("OFF\n%1 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n")
                                          .arg(vertices)
                                          .toLatin1());
}

} // namespace malformed
