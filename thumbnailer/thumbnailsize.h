// The sizes of one thumbnail: the side it is rendered at, and the image
// written, which fits the size the file manager asked for; and whether a
// render shows anything at all.
#pragma once

#include <QImage>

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

// Whether any pixel of `image` is not fully transparent: a render without one
// shows nothing of the model.
bool showsSomething(const QImage &image);

} // namespace thumbnailsize
