#include "thumbnailsize.h"

#include <QtGlobal>

#include <algorithm>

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

bool showsSomething(const QImage &image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        if (std::any_of(line, line + argb.width(), [](QRgb pixel) { return qAlpha(pixel) != 0; }))
            return true;
    }
    return false;
}

} // namespace thumbnailsize
