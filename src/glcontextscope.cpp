#include "glcontextscope.h"

#include <QOpenGLContext>
#include <QOpenGLWidget>

GLContextScope::GLContextScope(QOpenGLWidget *widget) : m_widget(widget)
{
    if (!widget->isValid() || !widget->context())
        return;
    m_context = widget->context();
    if (QOpenGLContext::currentContext() == m_context)
        return;
    // makeCurrent answers nothing: whether it worked shows in the current context.
    widget->makeCurrent();
    m_madeCurrent = QOpenGLContext::currentContext() == m_context;
}

GLContextScope::~GLContextScope()
{
    release();
}

GLContextScope::operator bool() const
{
    return m_context && QOpenGLContext::currentContext() == m_context;
}

void GLContextScope::release()
{
    if (m_madeCurrent)
        m_widget->doneCurrent();
    m_madeCurrent = false;
}
