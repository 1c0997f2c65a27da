// What the tests count in a picture of the screen: its most frequent colour
// (a view's background fills most of a window), the box around what is not
// background. screengrab.h takes such a picture of a widget.
#pragma once

#include <QHash>
#include <QImage>
#include <QRect>

#include <algorithm>
#include <cstdlib>

namespace screenpixels {

// The largest difference of one channel.
inline int distance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// The smallest rectangle holding every pixel that differs from `background`
// by more than `tolerance`; empty when there is none.
inline QRect boundsOtherThan(const QImage &image, QRgb background, int tolerance = 8)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (distance(image.pixel(x, y), background) > tolerance)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// The most frequent colour, opaque as the screen shows it (alpha ignored).
inline QRgb dominantColour(const QImage &image)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000u];
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    }
    return best;
}

} // namespace screenpixels
