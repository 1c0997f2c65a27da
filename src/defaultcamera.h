// The view a freshly added scene starts with, in the 3D view and in
// thumbnails alike: the model seen from the front, turned 45 degrees to the
// right and raised, filling most of the frame.
#pragma once

#include <QString>

namespace f3d {
class camera;
}

namespace defaultcamera {

// Frames the added scene on `camera` for the up direction `upDirection`
// ("+Y", "-Z", ...) and makes that view the camera's default. Throws what the
// library throws.
void apply(f3d::camera &camera, const QString &upDirection);

} // namespace defaultcamera
