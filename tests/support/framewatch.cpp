#include "framewatch.h"

#include "host/viewerbase.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QTimer>

#include <vector>

FrameWatch::FrameWatch(QOpenGLWidget *view) : m_view(view)
{
    if (view)
        connect(view, &QOpenGLWidget::frameSwapped, this, &FrameWatch::onFrameSwapped);
}

bool FrameWatch::waitForContent(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (m_contentNs < 0 && m_view && !deadline.hasExpired()) {
        QEventLoop loop;
        connect(m_view, &QOpenGLWidget::frameSwapped, &loop, &QEventLoop::quit);
        QTimer::singleShot(qMax<qint64>(1, qMin<qint64>(100, deadline.remainingTime())), &loop, &QEventLoop::quit);
        loop.exec();
    }
    return m_contentNs >= 0;
}

qint64 FrameWatch::contentNs() const
{
    return m_contentNs;
}

int FrameWatch::frames() const
{
    return m_frames;
}

void FrameWatch::onFrameSwapped()
{
    ++m_frames;
    if (m_contentNs >= 0 || !m_view)
        return;
    // makeCurrent binds the view's own framebuffer: its frame is read as painted,
    // without painting it again as a grab would.
    m_view->makeCurrent();
    QOpenGLFunctions *gl = m_view->context()->functions();
    gl->glFinish();
    const qint64 finished = skimo::monotonicNanoseconds();
    const qreal ratio = m_view->devicePixelRatioF();
    const int width = qRound(m_view->width() * ratio);
    const int height = qRound(m_view->height() * ratio);
    std::vector<quint32> pixels(size_t(qMax(0, width * height)));
    if (!pixels.empty())
        gl->glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    m_view->doneCurrent();
    for (quint32 pixel : pixels) {
        if (pixel != pixels.front()) {
            m_contentNs = finished;
            return;
        }
    }
}
