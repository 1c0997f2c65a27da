// What a picture of the screen shows, counted for the tests that grab it: its
// most frequent colour (a view's background fills most of a window).
#pragma once

#include <QHash>
#include <QImage>

namespace screenpixels {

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
