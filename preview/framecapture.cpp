#include "framecapture.h"

#include "host/viewerbase.h"

#include <QOpenGLWidget>
#include <QPainter>
#include <QWidget>

namespace {

// Refining frames are spaced about 16 ms apart; a pause this long ends them.
constexpr int quietMs = 150;
// Frames still coming after this many are an animation's, not refinements.
constexpr int maxRefiningFrames = 10;

} // namespace

FrameCapture::FrameCapture(QWidget *window, QWidget *viewer, int timeoutMs, QObject *parent)
    : QObject(parent), m_window(window), m_viewer(viewer)
{
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(quietMs);
    // Refining frames have stopped: the view as it is now is the finished frame.
    connect(&m_quiet, &QTimer::timeout, this, [this] { finish(grabWindow()); });
    m_timeout.setSingleShot(true);
    m_timeout.setInterval(timeoutMs);
    connect(&m_timeout, &QTimer::timeout, this, [this] {
        m_done = true;
        emit timedOut();
    });
}

void FrameCapture::start()
{
    m_views = m_viewer->findChildren<QOpenGLWidget *>();
    for (QOpenGLWidget *view : m_views)
        connect(view, &QOpenGLWidget::frameSwapped, this, &FrameCapture::onFrameSwapped);
    m_timeout.start();
    // A viewer without a 3D view is done once its widgets have been painted.
    if (m_views.isEmpty()) {
        m_contentSeen = true;
        m_quiet.start();
    }
}

void FrameCapture::onFrameSwapped()
{
    if (m_done)
        return;
    m_lastSwapNs = skimo::monotonicNanoseconds();
    if (m_contentSeen) {
        m_quiet.start();
        // Frames that keep coming are an animation: its first frame is the one.
        if (++m_framesSinceContent >= maxRefiningFrames)
            finish(m_firstContent);
        return;
    }
    // Grabbing draws the view once more, so not from inside its own frame.
    if (!m_inspectQueued) {
        m_inspectQueued = true;
        QTimer::singleShot(0, this, &FrameCapture::inspect);
    }
}

void FrameCapture::inspect()
{
    m_inspectQueued = false;
    if (m_done || m_contentSeen)
        return;
    for (QOpenGLWidget *view : m_views) {
        if (view->isVisible() && hasContent(view->grabFramebuffer())) {
            m_contentSeen = true;
            m_contentNs = m_lastSwapNs;
            m_firstContent = grabWindow();
            m_quiet.start();
            return;
        }
    }
}

void FrameCapture::finish(const QImage &image)
{
    if (m_done)
        return;
    m_done = true;
    m_quiet.stop();
    m_timeout.stop();
    emit captured(image);
}

QImage FrameCapture::grabWindow() const
{
    // The widget grab blends a 3D view's frame over the window background by its
    // alpha channel; the screen shows the frame as it is, so it is put back unblended.
    QImage image = m_window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (QOpenGLWidget *view : m_views) {
        if (view->isVisible())
            painter.drawImage(QRect(view->mapTo(m_window, QPoint(0, 0)), view->size()), view->grabFramebuffer());
    }
    painter.end();
    return image;
}

qint64 FrameCapture::contentNs() const
{
    return m_contentNs;
}

bool FrameCapture::hasContent(const QImage &image)
{
    if (image.isNull())
        return false;
    // An RGB32 image may carry any alpha bytes (a framebuffer's, say): only
    // the colour counts.
    const QImage pixels = image.convertToFormat(QImage::Format_RGB32);
    const QRgb first = pixels.pixel(0, 0) & RGB_MASK;
    for (int y = 0; y < pixels.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            if ((line[x] & RGB_MASK) != first)
                return true;
        }
    }
    return false;
}
