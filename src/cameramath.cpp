#include "cameramath.h"

namespace cameramath {

namespace {

enum class Axis { Front, MinusFront, Right, MinusRight, Up, MinusUp };

struct Preset
{
    int key;
    Axis look;
    Axis viewUp;
};

// Row 0 is the fallback for any other key. Each view looks from the side it
// is named after: Right from the model's right (its camera at +right, looking
// along -right), Top from above, with the model's front at the bottom edge.
const Preset presets[] = {
    {Qt::Key_1, Axis::Front, Axis::Up},      {Qt::Key_2, Axis::MinusFront, Axis::Up},
    {Qt::Key_3, Axis::Right, Axis::Up},      {Qt::Key_4, Axis::MinusRight, Axis::Up},
    {Qt::Key_5, Axis::MinusUp, Axis::Front}, {Qt::Key_6, Axis::Up, Axis::MinusFront},
};

const Preset &presetFor(int key)
{
    for (const Preset &preset : presets)
        if (preset.key == key)
            return preset;
    return presets[0];
}

QVector3D vectorOf(const viewmode::AxisBasis &basis, Axis axis)
{
    switch (axis) {
    case Axis::Front: return basis.front;
    case Axis::MinusFront: return -basis.front;
    case Axis::Right: return basis.right;
    case Axis::MinusRight: return -basis.right;
    case Axis::Up: return basis.up;
    case Axis::MinusUp: return -basis.up;
    }
    return basis.front;
}

} // namespace

QVector3D presetDirection(const viewmode::AxisBasis &basis, int presetKey)
{
    return vectorOf(basis, presetFor(presetKey).look);
}

QVector3D presetViewUp(const viewmode::AxisBasis &basis, int presetKey)
{
    return vectorOf(basis, presetFor(presetKey).viewUp);
}

QVector3D endPosition(const QVector3D &focalPoint, double distance, const QVector3D &direction)
{
    return focalPoint - float(distance) * direction;
}

QVector3D interpolate(const QVector3D &start, const QVector3D &end, double t)
{
    return start * float(1.0 - t) + end * float(t);
}

double defaultElevation(const QString &upDirection)
{
    return upDirection == QLatin1String("+Y") || upDirection == QLatin1String("-Y") ? 30.0 : 15.0;
}

} // namespace cameramath
