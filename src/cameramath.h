// Camera arithmetic of the view presets and animated moves, kept apart from
// the widget so it can be checked on its own.
#pragma once

#include "viewmode.h"

#include <QString>
#include <QVector3D>

namespace cameramath {

// Look direction (from the camera to the focal point) of the preset selected by
// its key (Qt::Key_1 Front, Key_2 Back, Key_3 Left, Key_4 Right, Key_5 Top,
// Key_6 Bottom); any other key counts as Front.
QVector3D presetDirection(const viewmode::AxisBasis &basis, int presetKey);
// View-up vector of the same preset.
QVector3D presetViewUp(const viewmode::AxisBasis &basis, int presetKey);

// Where the camera ends when it keeps its focal point and distance and looks along `direction`.
QVector3D endPosition(const QVector3D &focalPoint, double distance, const QVector3D &direction);

// The straight line from `start` to `end` at `t` in 0..1.
QVector3D interpolate(const QVector3D &start, const QVector3D &end, double t);

// Elevation in degrees of the default view: 30 with a Y up axis, 15 otherwise.
double defaultElevation(const QString &upDirection);

} // namespace cameramath
