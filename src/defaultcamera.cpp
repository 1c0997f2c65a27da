#include "defaultcamera.h"

#include "cameramath.h"
#include "viewmode.h"

#include <f3d/camera.h>

namespace defaultcamera {

namespace {

// The share of the view the model takes: a margin around it.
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
    // Turned first, framed after: the bounds reset fits the box as the turned
    // view sees it, so no corner of it leaves the view at any aspect ratio.
    camera.azimuth(turnDegrees).elevation(cameramath::defaultElevation(upDirection)).resetToBounds(framing);
    camera.setCurrentAsDefault();
}

} // namespace defaultcamera
