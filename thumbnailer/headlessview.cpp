#include "headlessview.h"

#include "defaultcamera.h"
#include "guardread.h"
#include "librarycall.h"
#include "startoptions.h"

#include <f3d/engine.h>
#include <f3d/image.h>
#include <f3d/options.h>
#include <f3d/scene.h>
#include <f3d/types.h>
#include <f3d/window.h>

namespace {

// Runs a library call; on an exception the reason goes to `error`.
template <typename Call> bool attempt(Call &&call, QString *error)
{
    return librarycall::attempt(std::forward<Call>(call), [error](const char *text) {
        *error = text ? QString::fromUtf8(text) : QStringLiteral("unknown error");
    });
}

} // namespace

HeadlessView::HeadlessView() = default;
HeadlessView::~HeadlessView() = default;

bool HeadlessView::create(const QString &upDirection, QString *error)
{
    m_upDirection = upDirection;
    return attempt(
        [&] {
            guardread::loadPlugins();
            m_engine = std::make_unique<f3d::engine>(f3d::engine::createEGL());
            f3d::options &options = m_engine->getOptions();
            startoptions::apply(options, true);
            options.setAsString("scene.up_direction", upDirection.toStdString());
        },
        error);
}

bool HeadlessView::add(const guardprotocol::Request &request, guardprotocol::Way way, QString *error)
{
    return m_engine && attempt([&] { guardread::addWay(*m_engine, request, way); }, error);
}

bool HeadlessView::addFirstWay(const guardprotocol::Request &request, QString *error)
{
    for (const guardprotocol::Way way : guardread::waysOf(request)) {
        if (add(request, way, error))
            return true;
        librarycall::attempt([&] { m_engine->getScene().clear(); });
    }
    return false;
}

HeadlessView::Counts HeadlessView::counts() const
{
    Counts counts;
    if (m_engine)
        librarycall::attempt([&] {
            const f3d::scene_info_t info = m_engine->getScene().getSceneInfo();
            counts.points = info.numberOfPoints;
            counts.cells = info.numberOfCells;
        });
    return counts;
}

bool HeadlessView::drawPointsOfSize(double pixels, QString *error)
{
    return m_engine && attempt([&] { m_engine->getOptions().set("render.point_size", pixels); }, error);
}

QImage HeadlessView::render(int side, double zoom, QString *error)
{
    QImage image;
    if (!m_engine)
        return image;
    attempt(
        [&] {
            f3d::window &window = m_engine->getWindow();
            window.setSize(side, side);
            defaultcamera::apply(window.getCamera(), m_upDirection);
            window.getCamera().zoom(zoom);
            const std::vector<unsigned char> png = window.renderToImage(true).saveBuffer(f3d::image::SaveFormat::PNG);
            if (!image.loadFromData(png.data(), int(png.size()), "PNG"))
                *error = QStringLiteral("the library's image could not be decoded");
        },
        error);
    return image;
}
