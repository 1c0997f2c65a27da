// The model alone, rendered without a display: a libf3d engine on an EGL
// offscreen window, with no grid, axis or on-screen text, framed by the 3D
// view's default camera and rendered on a transparent background.
#pragma once

#include "guardprotocol.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>

namespace f3d {
class engine;
}

class HeadlessView
{
public:
    HeadlessView();
    ~HeadlessView();
    HeadlessView(const HeadlessView &) = delete;
    HeadlessView &operator=(const HeadlessView &) = delete;

    // Makes the engine with `upDirection` ("+Y", ...) as the world's up axis.
    // False, with the library's reason in `error`, when it cannot.
    bool create(const QString &upDirection, QString *error);

    // Tries the request's ways in their order until one adds the file; false
    // with the last way's reason when none does.
    bool addFirstWay(const guardprotocol::Request &request, QString *error);

    // What the added scene holds; zeros when the library cannot tell.
    struct Counts
    {
        std::int64_t points = 0;
        std::int64_t cells = 0;
    };
    Counts counts() const;

    // Draws every point `pixels` across in the render ("render.point_size"),
    // flat and lit as the library draws points, from the next render on;
    // false, with the library's reason, when it refuses.
    bool drawPointsOfSize(double pixels, QString *error);

    // The framed model in a `side` x `side` image with alpha, the camera
    // `zoom` times closer than the default view (below 1: farther); a null
    // image, with the reason, when it cannot be rendered.
    QImage render(int side, double zoom, QString *error);

private:
    bool add(const guardprotocol::Request &request, guardprotocol::Way way, QString *error);

    std::unique_ptr<f3d::engine> m_engine;
    QString m_upDirection;
};
