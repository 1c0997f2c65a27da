#include "thumbnailsize.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace thumbnailsize {

Plan plan(int requestedSide)
{
    Plan result;
    result.outputSide = qBound(1, requestedSide, largestSide);
    result.renderSide = 2 * result.outputSide;
    return result;
}

QImage fit(const QImage &image, int side)
{
    if (image.isNull() || side < 1 || (image.width() <= side && image.height() <= side))
        return image;
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
        .scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QRect drawnBounds(const QImage &image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    QRect bounds;
    for (int y = 0; y < argb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        const auto isDrawn = [](QRgb pixel) { return qAlpha(pixel) != 0; };
        const QRgb *first = std::find_if(line, line + argb.width(), isDrawn);
        if (first == line + argb.width())
            continue;
        const QRgb *last = std::find_if(std::make_reverse_iterator(line + argb.width()),
                                        std::make_reverse_iterator(line), isDrawn)
                               .base() -
                           1;
        bounds |= QRect(QPoint(int(first - line), y), QPoint(int(last - line), y));
    }
    return bounds;
}

bool touchesEdge(const QRect &bounds, const QSize &size)
{
    return !bounds.isNull()
           && (bounds.left() <= 0 || bounds.top() <= 0 || bounds.right() >= size.width() - 1
               || bounds.bottom() >= size.height() - 1);
}

QImage framed(const QImage &image, const QRect &bounds, int minimumSide)
{
    if (bounds.isNull())
        return image;
    const int content = std::max(bounds.width(), bounds.height());
    const int side = std::max(1, int(std::lround(content / (1.0 - 2.0 * margin))));
    QRect square(0, 0, side, side);
    square.moveCenter(bounds.center());
    // QImage::copy fills what lies outside with zeros: transparent.
    const QImage cut = image.convertToFormat(QImage::Format_ARGB32_Premultiplied).copy(square);
    return side >= minimumSide ? cut : cut.scaled(minimumSide, minimumSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace thumbnailsize
