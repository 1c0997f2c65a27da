// Finds the first fully rendered frame of a window that shows a viewer, and
// grabs it: the first frame in which a 3D view of the viewer shows more than
// one colour, taken again once the frames that refine it have stopped; while
// frames keep coming (a playing animation) that first frame is the one, with
// the widgets around it as they are a few frames later, when they have settled.
#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QTimer>

class QOpenGLWidget;
class QWidget;

class FrameCapture : public QObject
{
    Q_OBJECT

public:
    FrameCapture(QWidget *window, QWidget *viewer, int timeoutMs, QObject *parent = nullptr);

    // Starts watching; call once the viewer has loaded and the window is shown.
    void start();

    // Without grabbing, the capture ends at the first frame with content
    // (captured() then carries no image); call before start().
    void setGrabbing(bool grabbing);

    // Whether an image shows more than one colour.
    static bool hasContent(const QImage &image);
    // The frame a 3D view last swapped, read as it is (grabFramebuffer() draws
    // the view anew); null without a context.
    static QImage swappedFrame(QOpenGLWidget *view);
    // hasContent(swappedFrame(view)) without turning the frame into an image:
    // the host asks it of every frame a new viewer draws under a held picture.
    static bool swappedFrameHasContent(QOpenGLWidget *view);
    // What the screen shows of `area`: its widgets as the window last painted
    // them, its 3D views' last frames as they were swapped (not drawn anew).
    // Null when the window's backing store is not an image.
    static QImage pictureOnScreen(QWidget *area);
    // When the first frame with content was swapped (the host's load clock,
    // nanoseconds), or -1 before it.
    qint64 contentNs() const;

Q_SIGNALS:
    // The first frame with content is there (at contentNs()).
    void contentShown();
    void captured(const QImage &image);
    void timedOut();

private:
    void onFrameSwapped(QOpenGLWidget *view);
    void inspect();
    // `view` showed content at `shownNs`; `frame` is that frame when grabbing.
    void contentFound(QOpenGLWidget *view, qint64 shownNs, const QImage &frame);
    void finish(const QImage &image);
    // The window with its 3D views' frames drawn anew, or taken from `frames`.
    QImage grabWindow(const QHash<QOpenGLWidget *, QImage> &frames = {}) const;

    QWidget *m_window;
    QWidget *m_viewer;
    QList<QOpenGLWidget *> m_views;
    QHash<QOpenGLWidget *, QImage> m_firstFrames; // at the first frame with content
    QTimer m_quiet;
    QTimer m_timeout;
    bool m_inspectQueued = false;
    bool m_contentSeen = false;
    bool m_done = false;
    bool m_grabbing = true;
    int m_framesSinceContent = 0;
    qint64 m_lastSwapNs = -1;
    qint64 m_contentNs = -1;
};
