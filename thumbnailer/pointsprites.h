// Point clouds in thumbnails: which scenes are drawn again with points of a
// size of their own, and how large, for the thumbnail's size and the
// cloud's spread on screen.
#pragma once

#include <QImage>
#include <QRect>

#include <cstdint>

namespace pointsprites {

// Whether a scene is a cloud to draw with points sized for it: all its points in one
// poly-vertex (how the library keeps a file of bare vertices), however few;
// or one vertex cell each, when its first drawing `render` leaves gaps inside
// `bounds`, since some surfaces have such counts too (a torus of quads has as
// many faces as vertices). The library's own points are round blobs of a
// fixed size: too large for a dense cloud, which they blur into one shape,
// and too small for a sparse one, a few of which show as a few pixels.
bool drawToScale(std::int64_t points, std::int64_t cells, const QImage &render, const QRect &bounds);

// The share of the rectangle around the model below which a drawing is
// mostly gaps; a surface seen whole covers far more of it (a sphere 79%).
constexpr double gapsBelow = 0.5;

// Whether less than `gapsBelow` of the pixels of `render` inside `bounds` are
// drawn (not fully transparent); true when nothing is drawn.
bool leavesGaps(const QImage &render, const QRect &bounds);

// The points' diameter in pixels of a thumbnail of `side` pixels, for
// `points` points drawn a pixel each over `bounds` of the first render:
// about their spacing on screen, sqrt(area / points), so that neighbours
// touch, in the thumbnail's pixels once `bounds` is framed (its larger side
// spans 1 - 2 * margin of the thumbnail). A cloud spread thin along a line
// gets small points, one spread over a square larger ones. At least 1.5
// pixels, so that each one shows after scaling down, and at most side / 12,
// so that a few points stay points. Without bounds, the spacing of the
// points spread over the whole thumbnail.
double diameter(int side, std::int64_t points, const QRect &bounds);

} // namespace pointsprites
