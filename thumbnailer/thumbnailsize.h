// The sizes of one thumbnail: the side it is rendered at, and the image
// written, which fits the size the file manager asked for; and where in a
// render the model is, to frame it with a margin.
#pragma once

#include <QImage>
#include <QRect>

namespace thumbnailsize {

// The largest thumbnail size file managers ask for ("xx-large").
constexpr int largestSide = 1024;

struct Plan
{
    int renderSide = 0; // of the square the library renders
    int outputSide = 0; // the written image fits a square of this side
};

// For a requested side above 0: the written side is the request, up to
// largestSide; the render has twice that side, so that scaling it down smooths
// the model's edges.
Plan plan(int requestedSide);

// `image` scaled down smoothly to fit `side` x `side`, keeping its aspect
// ratio, with its alpha premultiplied so that transparent pixels lend no
// colour to the edges; an image that fits already comes back as it is.
QImage fit(const QImage &image, int side);

// The smallest rectangle holding every pixel of `image` that is not fully
// transparent; a null rectangle when there is none: a render without one
// shows nothing of the model.
QRect drawnBounds(const QImage &image);

// Whether `bounds` reaches the edge of an image of `size`: the model may be
// cut there.
bool touchesEdge(const QRect &bounds, const QSize &size);

// The fraction of a thumbnail's side left clear on each side of the model.
constexpr double margin = 0.06;

// The square of `image` centred on `bounds` whose side is the larger side of
// `bounds` with `margin` on each side (what lies outside the image is
// transparent), scaled up smoothly when its side is below `minimumSide`.
QImage framed(const QImage &image, const QRect &bounds, int minimumSide);

} // namespace thumbnailsize
