#include "defaultcamera.h"

#include "cameramath.h"
#include "viewmode.h"

#include <f3d/camera.h>

namespace defaultcamera {

namespace {

// Of the bounds' diagonal: a margin around the model.
constexpr double framing = 0.7;
constexpr double turnDegrees = 45;

} // namespace

void apply(f3d::camera &camera, const QString &upDirection)
{
    const viewmode::AxisBasis basis = viewmode::axisBasisFor(upDirection);
    f3d::camera_state_t state;
    state.position = f3d::point3_t{ -basis.front.x(), -basis.front.y(), -basis.front.z() };
    state.focalPoint = f3d::point3_t{ 0, 0, 0 };
    state.viewUp = f3d::vector3_t{ basis.up.x(), basis.up.y(), basis.up.z() };
    camera.setState(state);
    camera.resetToBounds(framing).azimuth(turnDegrees).elevation(cameramath::defaultElevation(upDirection));
    camera.setCurrentAsDefault();
}

} // namespace defaultcamera
