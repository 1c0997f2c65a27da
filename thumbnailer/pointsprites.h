// Point clouds in thumbnails: which scenes are drawn again with the library's
// point sprites, and how large the sprites are for the thumbnail's size.
#pragma once

#include <QImage>
#include <QRect>

#include <cstdint>

namespace pointsprites {

// Fewer points than this are not taken for a cloud.
constexpr std::int64_t minimumPoints = 100;

// Whether a scene's counts are those of points alone: all of them in one
// poly-vertex (how the library keeps a file of bare vertices) or one vertex
// cell each. Some surfaces have such counts too (a torus of quads has as
// many faces as vertices), so the drawing decides as well: leavesGaps.
bool countsOfPoints(std::int64_t points, std::int64_t cells);

// The share of the rectangle around the model below which a drawing is
// mostly gaps; a surface seen whole covers far more of it (a sphere 79%).
constexpr double gapsBelow = 0.5;

// Whether less than `gapsBelow` of the pixels of `render` inside `bounds` are
// drawn (not fully transparent); true when nothing is drawn.
bool leavesGaps(const QImage &render, const QRect &bounds);

// The sprites' diameter in pixels of a thumbnail of `side` pixels: about the
// spacing of `points` points spread over the model's outline, side / sqrt(points),
// so that neighbours touch; at least 1.5 pixels, so that each one shows after
// scaling down, and at most side / 12, so that a few points stay points.
double diameter(int side, std::int64_t points);

// That diameter in the library's unit for "model.point_sprites.size": the
// library makes a sprite size / 500 of the scene's bounding-box diagonal
// across, and the framed model spans (1 - 2 * margin) of the thumbnail's side
// over about two thirds of that diagonal.
double librarySize(int side, std::int64_t points);

} // namespace pointsprites
