// What the screen shows of a widget, and what such a picture shows, counted
// for the tests that grab it: its most frequent colour (a view's background
// fills most of a window).
#pragma once

#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

namespace screenpixels {

// The widget's pixels as the screen shows them.
inline QImage onScreen(QWidget *widget)
{
    const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
    return widget->screen()
        ->grabWindow(0, origin.x(), origin.y(), widget->width(), widget->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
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
