// Pointer and keyboard arithmetic of the 3D view: what a drag or a wheel turn
// does to the camera, and the steps of the stepped options.
#pragma once

#include <Qt>

#include <optional>

namespace interactionmath {

// A left-button drag: rotation in degrees, or a roll, or nothing.
struct LeftDrag
{
    enum Kind { None, Rotate, Roll } kind = None;
    double azimuth = 0;
    double elevation = 0;
    double roll = 0;
};
// No modifier rotates; Shift (with anything) rotates finely; Control alone rolls;
// any other modifier does nothing.
LeftDrag leftDrag(double dx, double dy, Qt::KeyboardModifiers modifiers);

// A right-button drag pans by this much to the right and up.
struct Pan
{
    double right = 0;
    double up = 0;
};
// The pan follows the camera's distance to its focal point; Shift makes it finer.
Pan rightDrag(double dx, double dy, double distance, bool fine);

// Zoom factor of a wheel turn: one notch (120) gives 1.12, 1.012 with Shift.
double wheelZoomFactor(int angleDelta, bool fine);

// Rounds halves away from zero.
int roundHalfAway(double value);

// Blur amount after a step: from the current value (20 when unknown or not
// finite), in 0..100.
int nextBlurAmount(std::optional<double> current, int step);
// Animation speed after a step: within 0.1..4.0, rounded to tenths.
double nextAnimationSpeed(double speed, double step);
// Opacity after a step: an unset opacity counts as 1; the result stays in 0.1..1.
double nextOpacity(std::optional<double> opacity, double step);
// Light intensity after a step, within 0..10.
double nextLightIntensity(double intensity, double step);

} // namespace interactionmath
