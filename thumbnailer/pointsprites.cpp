#include "pointsprites.h"

#include "thumbnailsize.h"

#include <QtGlobal>

#include <cmath>

namespace pointsprites {

bool drawToScale(std::int64_t points, std::int64_t cells, const QImage &render, const QRect &bounds)
{
    if (points < 1)
        return false;
    return cells == 1 || (cells == points && leavesGaps(render, bounds));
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

double diameter(int side, std::int64_t points, const QRect &bounds)
{
    const double count = double(qMax<std::int64_t>(1, points));
    const double framedSide = (1.0 - 2.0 * thumbnailsize::margin) * side;
    const double spacing = bounds.isEmpty()
                               ? side / std::sqrt(count)
                               : std::sqrt(double(bounds.width()) * bounds.height() / count) * framedSide
                                     / qMax(bounds.width(), bounds.height());
    return qBound(1.5, spacing, qMax(1.5, side / 12.0));
}

} // namespace pointsprites
