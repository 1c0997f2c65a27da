// A widget's pixels as the screen shows them, for the tests that look at the
// screen rather than at a widget's own rendering.
#pragma once

#include "screenpixels.h"

#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

namespace screenpixels {

inline QImage onScreen(QWidget *widget)
{
    const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
    return widget->screen()
        ->grabWindow(0, origin.x(), origin.y(), widget->width(), widget->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

} // namespace screenpixels
