// Test files written by code, so no binary fixture lives in the repository.
// Each function writes one file at `path` (its folder must exist) and returns
// `path`, or an empty string when the file could not be written.
#pragma once

#include <QByteArray>
#include <QRgb>
#include <QString>
#include <QVector3D>

namespace fixtures {

// ASCII STL: the cube from (-1,-1,-1) to (1,1,1), 12 triangles.
QString writeAsciiStlCube(const QString &path);

// glTF 2.0, self-contained: a node tree
//   "Assembly" -> { "PartA" (cube), "Group" -> { "PartB" (cube) }, "CameraFront", "CameraTop" }
// with two perspective cameras.
QString writeGltfWithCameras(const QString &path);

// glTF 2.0 with one moving cube and two animations: "Move" (key times 0, 1, 2)
// and "Spin" (key times 0, 2). Duration 2 s.
QString writeAnimatedGltf(const QString &path);

// The preview host's sample model (preview/sampleassembly.h).
QString writeSampleAssemblyGltf(const QString &path);

// glTF 2.0, self-contained: one square from (-1,-1) to (1,1) in the z = 0
// plane, textured with an embedded 64 x 64 PNG checkerboard of blue and orange.
QString writeTexturedGltf(const QString &path);

// glTF 2.0 with one triangle whose vertices are in the separate file
// `binName` beside it (written too).
QString writeGltfWithSeparateBuffer(const QString &path, const QString &binName);

// glTF 2.0 whose data is in files beside it: a textured square whose vertices
// and texture coordinates are in "<name>.bin" and whose texture is the 8 x 8
// PNG "<name>.png". Answers the .gltf's path.
QString writeGltfWithFiles(const QString &path);

// Binary glTF (.glb): `parts` nodes side by side that all show one mesh, a
// grid of (at least) `trianglesPerPart` triangles, at most 130,050: a small
// file whose scene holds parts x triangles to draw.
QString writeGlbOfSharedMesh(const QString &path, int parts, int trianglesPerPart);

// The colours of the box below, one per face, by the face's outward axis.
struct BoxFace
{
    QVector3D outward;
    QRgb colour; // as the face shows, lit head-on and unshaded (sRGB)
    const char *name;
};
extern const BoxFace sixColourFaces[6];

// glTF 2.0, self-contained: the box from -`half` to `half` (the cube from
// (-1,-1,-1) to (1,1,1) by default) whose six faces have the six colours of
// `sixColourFaces`, each face its own primitive with flat normals.
QString writeSixColourBoxGltf(const QString &path, const QVector3D &half = QVector3D(1, 1, 1));

// glTF 2.0, self-contained: the unit sphere of 16 x 32 quads (as triangles),
// each vertex with its normal.
QString writeSphereGltf(const QString &path);

// Wavefront OBJ: the same cube.
QString writeObjCube(const QString &path);
// Wavefront OBJ: a triangle with the material of "<name>.mtl" beside it.
QString writeObjWithMaterials(const QString &path);

// A PNG of `side` x `side` black pixels: a few hundred bytes that decode into
// side² x 3 bytes.
QString writeLargePng(const QString &path, int side);

// The same cube as binary glTF (its buffer in the file's own chunk), as
// COLLADA, and as 3MF (a zip archive, stored).
QString writeGlbCube(const QString &path);
QString writeColladaCube(const QString &path);
QString write3mfCube(const QString &path);

// ASCII PLY point cloud: `count` points on the unit sphere, no faces.
QString writePlyPointCloud(const QString &path, int count = 2000);

// MetaImage volume in one file (.mha): a `size`^3 unsigned-char ball.
QString writeMetaImageVolume(const QString &path, int size = 16);

// STEP (AP214) B-rep of the box from (0,0,0) to (10,10,10) mm.
QString writeStepBox(const QString &path);

// Binary STL of a flat grid with (at least) `triangles` triangles.
QString writeBinaryStlGrid(const QString &path, int triangles);

// Point clouds: `count` points spread evenly over the unit sphere and nothing
// else to draw, in the file formats below. Coordinates are written in fixed
// notation: the library's PTS reader takes "1e-05" for 1.
enum class PointCloud {
    AsciiPly,   // vertices only
    BinaryPly,  // vertices only, little-endian floats
    Pts,        // the point count, then "x y z intensity r g b" lines
    Vtp,        // VTK XML poly data, one vertex cell per point
    GltfPoints, // glTF 2.0, one primitive of mode POINTS
    ObjPoints,  // Wavefront OBJ, vertices and one "p" element naming them all
};
QString writePointCloud(const QString &path, PointCloud format, int count);

// Wavefront OBJ: a torus of 48 x 12 quads, as many faces as vertices (as a
// modelling program's primitive is); with `triangles`, the same surface with
// each quad split in two.
QString writeTorusObj(const QString &path, bool triangles);

// Any bytes, for files with a known suffix and content no reader accepts.
QString writeBytes(const QString &path, const QByteArray &bytes);

} // namespace fixtures
