// Makes a QOpenGLWidget's context current for one operation outside its
// paintGL, such as one that makes or deletes the library's GL objects, and
// releases it afterwards when it was not current before.
#pragma once

class QOpenGLContext;
class QOpenGLWidget;

class GLContextScope
{
public:
    explicit GLContextScope(QOpenGLWidget *widget);
    ~GLContextScope();
    GLContextScope(const GLContextScope &) = delete;
    GLContextScope &operator=(const GLContextScope &) = delete;

    // Whether the widget's context is current: false when the widget has no
    // valid context or it could not be made current (a lost context).
    explicit operator bool() const;

    // Releases the context now when this scope made it current.
    void release();

private:
    QOpenGLWidget *m_widget;
    QOpenGLContext *m_context = nullptr;
    bool m_madeCurrent = false;
};
