// Test files written by code, so no binary fixture lives in the repository.
// Each function writes one file at `path` (its folder must exist) and returns
// `path`, or an empty string when the file could not be written.
#pragma once

#include <QByteArray>
#include <QString>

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

// Any bytes, for files with a known suffix and content no reader accepts.
QString writeBytes(const QString &path, const QByteArray &bytes);

} // namespace fixtures
