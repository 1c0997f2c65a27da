// F3DWidget: the current view on the clipboard, as shown or without background.

#include "f3dwidget.h"

#include "glcontextscope.h"
#include "librarycall.h"

#include <f3d/engine.h>
#include <f3d/image.h>
#include <f3d/options.h>
#include <f3d/window.h>

#include <QClipboard>
#include <QDebug>
#include <QGuiApplication>
#include <QImage>

#include <limits>

namespace {

// Writes the remembered skybox mode back when the copy is left in any way.
class SkyboxRestorer
{
public:
    SkyboxRestorer(f3d::options &options, std::string mode) : m_options(options), m_mode(std::move(mode)) {}
    ~SkyboxRestorer() { restore(); }
    SkyboxRestorer(const SkyboxRestorer &) = delete;
    SkyboxRestorer &operator=(const SkyboxRestorer &) = delete;

    void restore()
    {
        if (m_armed)
            librarycall::attempt([this] { m_options.setAsString("render.background.skybox", m_mode); });
        m_armed = false;
    }

private:
    f3d::options &m_options;
    std::string m_mode;
    bool m_armed = true;
};

} // namespace

bool F3DWidget::copyImageToClipboard()
{
    if (!m_engine || m_loadPending)
        return false;
    const QImage image = grabFramebuffer();
    if (image.isNull()) {
        qDebug() << "[SolidPane]" << "copy failed";
        emit sigError(QStringLiteral("Failed to copy image"));
        return false;
    }
    QGuiApplication::clipboard()->setImage(image, QClipboard::Clipboard);
    return true;
}

bool F3DWidget::copyTransparentImageToClipboard()
{
    if (!m_engine || m_loadPending)
        return false;
    // The render makes and deletes GL objects: only on the engine's own context.
    GLContextScope current(this);
    if (!current)
        return false;

    std::vector<unsigned char> png;
    const bool rendered = librarycall::attempt([&] {
        f3d::options &options = m_engine->getOptions();
        const std::string skybox = std::get<std::string>(options.get("render.background.skybox"));
        std::optional<SkyboxRestorer> restorer;
        if (skybox != "disabled") {
            restorer.emplace(options, skybox);
            options.setAsString("render.background.skybox", "disabled");
        }
        const f3d::image image = m_engine->getWindow().renderToImage(true);
        current.release();
        if (restorer)
            restorer->restore();
        requestRender();
        png = image.saveBuffer(f3d::image::SaveFormat::PNG);
    });
    if (!rendered) {
        current.release();
        requestRender();
        emit sigError(QStringLiteral("Failed to copy transparent image"));
        return false;
    }

    QImage decoded;
    if (png.empty() || png.size() > std::size_t(std::numeric_limits<int>::max())
        || !decoded.loadFromData(png.data(), int(png.size()), "PNG")) {
        emit sigError(QStringLiteral("Failed to copy transparent image"));
        return false;
    }
    QGuiApplication::clipboard()->setImage(decoded, QClipboard::Clipboard);
    emit sigInfoToast(QStringLiteral("Copied transparent image"));
    return true;
}
