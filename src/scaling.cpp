#include "scaling.h"

#include <algorithm>
#include <cmath>

namespace scaling {

double effective(double scale)
{
    return std::isfinite(scale) && scale > 0.0 ? scale : 1.0;
}

int scaled(double k, double scale)
{
    // Keeps absurd scales from overflowing the conversion; widget sizes stop far below.
    constexpr double limit = 1e9;
    const double product = k * scale;
    if (std::isnan(product))
        return 0;
    return int(std::lround(std::clamp(product, -limit, limit)));
}

int scaledAtLeast(double k, double scale, int lowest)
{
    return std::max(lowest, scaled(k, scale));
}

} // namespace scaling
