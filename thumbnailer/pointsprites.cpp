#include "pointsprites.h"

#include "thumbnailsize.h"

#include <QtGlobal>

#include <cmath>

namespace pointsprites {

bool countsOfPoints(std::int64_t points, std::int64_t cells)
{
    return points >= minimumPoints && (cells == 1 || cells == points);
}

bool leavesGaps(const QImage &render, const QRect &bounds)
{
    const QRect inside = bounds & render.rect();
    if (inside.isEmpty())
        return true;
    const QImage argb = render.convertToFormat(QImage::Format_ARGB32);
    std::int64_t drawn = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = inside.left(); x <= inside.right(); ++x)
            drawn += qAlpha(line[x]) != 0;
    }
    return drawn < gapsBelow * double(inside.width()) * double(inside.height());
}

double diameter(int side, std::int64_t points)
{
    const double spacing = side / std::sqrt(double(qMax<std::int64_t>(1, points)));
    return qBound(1.5, spacing, qMax(1.5, side / 12.0));
}

double librarySize(int side, std::int64_t points)
{
    // Thumbnail pixels per unit of the library's size.
    const double perUnit = (1.0 - 2.0 * thumbnailsize::margin) * side * 1.5 / 500.0;
    return diameter(side, points) / perUnit;
}

} // namespace pointsprites
