#include "interactionmath.h"

#include <algorithm>
#include <cmath>

namespace interactionmath {

namespace {
constexpr double degreesPerPixel = 0.5;
constexpr float fineFactor = 0.1f; // single precision, as the pointer deltas
} // namespace

LeftDrag leftDrag(double dx, double dy, Qt::KeyboardModifiers modifiers)
{
    LeftDrag drag;
    if (modifiers == Qt::NoModifier) {
        drag = {LeftDrag::Rotate, -degreesPerPixel * dx, degreesPerPixel * dy, 0};
    } else if (modifiers & Qt::ShiftModifier) {
        drag = {LeftDrag::Rotate, -degreesPerPixel * dx * fineFactor, degreesPerPixel * dy * fineFactor, 0};
    } else if (modifiers & Qt::ControlModifier) {
        drag = {LeftDrag::Roll, 0, 0, -degreesPerPixel * dx};
    }
    return drag;
}

Pan rightDrag(double dx, double dy, double distance, bool fine)
{
    double scale = 0.001 * distance;
    if (fine)
        scale *= fineFactor;
    return {-float(dx) * scale, float(dy) * scale};
}

double wheelZoomFactor(int angleDelta, bool fine)
{
    float f = float(angleDelta) * 0.001f;
    if (fine)
        f *= fineFactor;
    return 1.0 + f;
}

int roundHalfAway(double value)
{
    return int(std::round(value));
}

int nextBlurAmount(std::optional<double> current, int step)
{
    // Not finite counts as unknown. Any amount beyond ±1e6 ends at the same
    // end of 0..100 after the step, and so stays within the int range.
    constexpr double bound = 1e6;
    const int amount = current && std::isfinite(*current) ? roundHalfAway(std::clamp(*current, -bound, bound)) : 20;
    return std::clamp(amount + step, 0, 100);
}

double nextAnimationSpeed(double speed, double step)
{
    const double x = std::max(std::min(speed + step, 4.0), 0.1);
    return std::round(x * 10) / 10;
}

double nextOpacity(std::optional<double> opacity, double step)
{
    const double value = opacity.value_or(1.0) + step;
    return step >= 0 ? std::min(value, 1.0) : std::max(value, 0.1);
}

double nextLightIntensity(double intensity, double step)
{
    const double value = intensity + step;
    return step >= 0 ? std::min(value, 10.0) : std::max(value, 0.0);
}

} // namespace interactionmath
