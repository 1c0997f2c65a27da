#include "framecapture.h"

#include "host/viewerbase.h"

#include <QBackingStore>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <QOpenGLWidget>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cstring>

namespace {

// Refining frames are spaced about 16 ms apart; a pause this long ends them.
constexpr int quietMs = 150;
// Frames still coming after this many are an animation's, not refinements.
constexpr int maxRefiningFrames = 10;

// The screen shows a frame's colours as they are, whatever its alpha says.
QImage opaque(QImage frame)
{
    frame.reinterpretAsFormat(QImage::Format_ARGB32);
    for (int y = 0; y < frame.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(frame.scanLine(y));
        for (int x = 0; x < frame.width(); ++x)
            line[x] |= 0xff000000u;
    }
    return frame;
}

// Paints a 3D view at `at` as the screen shows it: its last frame (rendering
// it would draw it anew), and over it the widgets it holds (a status text, say).
void paintView(QPainter &painter, QOpenGLWidget *view, const QPoint &at)
{
    painter.drawImage(QRect(at, view->size()), opaque(FrameCapture::swappedFrame(view)));
    for (QWidget *child : view->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (child->isVisible() && !child->isWindow())
            child->render(&painter, at + child->pos());
}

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
        connect(view, &QOpenGLWidget::frameSwapped, this, [this, view] { onFrameSwapped(view); });
    m_timeout.start();
    // A viewer without a 3D view is done once its widgets have been painted.
    if (m_views.isEmpty()) {
        m_contentSeen = true;
        m_quiet.start();
    }
}

void FrameCapture::setGrabbing(bool grabbing)
{
    m_grabbing = grabbing;
}

void FrameCapture::onFrameSwapped(QOpenGLWidget *view)
{
    if (m_done)
        return;
    m_lastSwapNs = skimo::monotonicNanoseconds();
    if (m_contentSeen) {
        m_quiet.start();
        // Frames that keep coming are an animation: its first frame is the
        // one, with the widgets around it as they have settled since.
        if (++m_framesSinceContent >= maxRefiningFrames)
            finish(grabWindow(m_firstFrames));
        return;
    }
    // Right after its swap the framebuffer holds the frame just shown, at the
    // view's size: read as it is, not drawn again (that would cost a frame).
    if (swappedFrameHasContent(view)) {
        contentFound(view, m_lastSwapNs, m_grabbing ? opaque(swappedFrame(view)) : QImage());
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
    // A view that loads as it draws shows its model only once drawn.
    for (QOpenGLWidget *view : std::as_const(m_views)) {
        if (!view->isVisible())
            continue;
        const QImage drawn = view->grabFramebuffer();
        if (hasContent(drawn)) {
            contentFound(view, skimo::monotonicNanoseconds(), drawn);
            return;
        }
    }
}

void FrameCapture::contentFound(QOpenGLWidget *view, qint64 shownNs, const QImage &frame)
{
    m_contentSeen = true;
    m_contentNs = shownNs;
    emit contentShown();
    if (!m_grabbing) {
        finish(QImage());
        return;
    }
    for (QOpenGLWidget *shown : std::as_const(m_views))
        if (shown->isVisible())
            m_firstFrames.insert(shown, shown == view ? frame : shown->grabFramebuffer());
    m_quiet.start();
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

QImage FrameCapture::grabWindow(const QHash<QOpenGLWidget *, QImage> &frames) const
{
    // The widget grab blends a 3D view's frame over the window background by its
    // alpha channel; the screen shows the frame as it is, so it is put back unblended.
    QImage image = m_window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (QOpenGLWidget *view : m_views) {
        if (view->isVisible())
            painter.drawImage(QRect(view->mapTo(m_window, QPoint(0, 0)), view->size()),
                              frames.contains(view) ? frames.value(view) : view->grabFramebuffer());
    }
    painter.end();
    return image;
}

namespace {

// The frame a view last swapped as the framebuffer holds it: RGBA bytes,
// bottom row first; null without a context.
QImage readSwappedFrame(QOpenGLWidget *view)
{
    // The GL bindings are put back, as the view's renderer keeps its own record of them.
    view->makeCurrent();
    QOpenGLContext *context = view->context();
    if (!context) {
        view->doneCurrent();
        return QImage();
    }
    QOpenGLExtraFunctions *gl = context->extraFunctions();
    GLint readBinding = 0, drawBinding = 0, packBuffer = 0, alignment = 4, rowLength = 0;
    gl->glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readBinding);
    gl->glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawBinding);
    gl->glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &packBuffer);
    gl->glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    gl->glGetIntegerv(GL_PACK_ROW_LENGTH, &rowLength);
    const GLboolean scissor = gl->glIsEnabled(GL_SCISSOR_TEST);
    gl->glDisable(GL_SCISSOR_TEST);
    gl->glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    gl->glPixelStorei(GL_PACK_ALIGNMENT, 4);
    gl->glPixelStorei(GL_PACK_ROW_LENGTH, 0);

    const QSize size = view->size() * view->devicePixelRatioF();
    QImage image(size, QImage::Format_RGBA8888_Premultiplied);
    const auto read = [&] {
        gl->glReadPixels(0, 0, size.width(), size.height(), GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
    };
    gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, view->defaultFramebufferObject());
    if (view->format().samples() <= 0) {
        // Read as it is: a step checks every new frame, and a framebuffer the
        // size of the view costs a millisecond to make.
        read();
    } else {
        // A multisampled one is resolved into a plain one first.
        QOpenGLFramebufferObject resolved(size);
        gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolved.handle());
        gl->glBlitFramebuffer(0, 0, size.width(), size.height(), 0, 0, size.width(), size.height(),
                              GL_COLOR_BUFFER_BIT, GL_NEAREST);
        gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, resolved.handle());
        read();
    }

    gl->glPixelStorei(GL_PACK_ROW_LENGTH, rowLength);
    gl->glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    gl->glBindBuffer(GL_PIXEL_PACK_BUFFER, GLuint(packBuffer));
    if (scissor)
        gl->glEnable(GL_SCISSOR_TEST);
    gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(readBinding));
    gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(drawBinding));
    view->doneCurrent();
    return image;
}

} // namespace

QImage FrameCapture::swappedFrame(QOpenGLWidget *view)
{
    QImage image = readSwappedFrame(view);
    if (image.isNull())
        return image;
    image.mirror();
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    return image;
}

bool FrameCapture::swappedFrameHasContent(QOpenGLWidget *view)
{
    const QImage image = readSwappedFrame(view);
    if (image.isNull())
        return false;
    // Red, green and blue bytes of a pixel, whatever the byte order; its alpha does not show.
    constexpr uchar colourBytes[4] = {0xff, 0xff, 0xff, 0};
    quint32 colour = 0;
    std::memcpy(&colour, colourBytes, sizeof colour);
    const auto *pixels = reinterpret_cast<const quint32 *>(image.constBits());
    const size_t count = size_t(image.width()) * size_t(image.height());
    const quint32 first = pixels[0] & colour;
    return std::any_of(pixels, pixels + count, [=](quint32 pixel) { return (pixel & colour) != first; });
}

QImage FrameCapture::pictureOnScreen(QWidget *area)
{
    // The widgets as the window last painted them, from its backing store:
    // painting them anew takes longer than a step should (a sidebar full of
    // controls, tens of milliseconds).
    QBackingStore *store = area->window()->backingStore();
    QPaintDevice *device = store ? store->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image)
        return QImage();
    const qreal ratio = area->devicePixelRatioF();
    QImage image(area->size() * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QRect(QPoint(0, 0), area->size()), *static_cast<const QImage *>(device),
                      QRect(area->mapTo(area->window(), QPoint(0, 0)) * ratio, area->size() * ratio));
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // The backing store has holes where the views are.
    for (QOpenGLWidget *view : area->findChildren<QOpenGLWidget *>()) {
        if (view->isVisible())
            paintView(painter, view, view->mapTo(area, QPoint(0, 0)));
    }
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
    const int width = pixels.width(), height = pixels.height();
    for (int y = 0; y < height; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(pixels.constScanLine(y));
        if (std::any_of(line, line + width, [first](QRgb pixel) { return (pixel & RGB_MASK) != first; }))
            return true;
    }
    return false;
}
