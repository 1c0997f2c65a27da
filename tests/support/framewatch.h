// The frames of one QOpenGLWidget as they reach the screen: how many, and when
// the first one that shows more than one colour was finished on the GPU (the
// time is taken at the swap after glFinish, before its pixels are read).
#pragma once

#include <QObject>
#include <QPointer>

class QOpenGLWidget;

class FrameWatch : public QObject
{
    Q_OBJECT

public:
    explicit FrameWatch(QOpenGLWidget *view);

    // Runs the event loop until a frame with content has been seen.
    bool waitForContent(int timeoutMs);
    // Steady-clock nanoseconds of that frame, or -1.
    qint64 contentNs() const;
    int frames() const;

private:
    void onFrameSwapped();

    QPointer<QOpenGLWidget> m_view;
    qint64 m_contentNs = -1;
    int m_frames = 0;
};
