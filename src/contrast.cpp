#include "contrast.h"

#include <algorithm>
#include <cmath>

namespace contrast {

namespace {

double linear(double channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double luminance(const QColor &colour)
{
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

QColor mixed(const QColor &from, const QColor &to, double share)
{
    const auto channel = [share](double a, double b) { return a + (b - a) * share; };
    return QColor::fromRgbF(float(channel(from.redF(), to.redF())), float(channel(from.greenF(), to.greenF())),
                            float(channel(from.blueF(), to.blueF())));
}

} // namespace

double ratio(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableOn(const QColor &colour, const QColor &background)
{
    if (ratio(colour, background) >= readable)
        return colour;
    const QColor black(Qt::black), white(Qt::white);
    const QColor extreme = ratio(black, background) >= ratio(white, background) ? black : white;
    // In steps of a twentieth: the colour keeps as much of its hue as it can.
    for (int step = 1; step < 20; ++step) {
        const QColor candidate = mixed(colour.toRgb(), extreme, step / 20.0);
        if (ratio(candidate, background) >= readable)
            return candidate;
    }
    return extreme;
}

} // namespace contrast
