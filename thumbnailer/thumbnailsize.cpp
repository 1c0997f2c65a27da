#include "thumbnailsize.h"

#include <QtGlobal>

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

} // namespace thumbnailsize
