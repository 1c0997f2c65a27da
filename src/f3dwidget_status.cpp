// F3DWidget: the background colour the view shows from its first frame, before
// any engine exists, on which its status (the wait for the guard, a refusal)
// stands.

#include "f3dwidget.h"

#include "guardedload.h"
#include "librarycall.h"
#include "loadrefusal.h"
#include "loadstatus.h"

#include <f3d/options.h>
#include <f3d/types.h>

#include <QFileInfo>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPalette>

QColor F3DWidget::paletteBackground()
{
    return QGuiApplication::palette().color(QPalette::Window);
}

void F3DWidget::showRefusal(const LoadRefusal &refusal)
{
    m_loadStatus->showRefusal(refusal);
}

void F3DWidget::hideStatus()
{
    m_loadStatus->hide();
}

void F3DWidget::clearToBackground()
{
    QOpenGLContext *current = QOpenGLContext::currentContext();
    if (!current)
        return;
    // The engine keeps its own record of the GL state: what is changed here is
    // put back as it was.
    QOpenGLFunctions *gl = current->functions();
    GLfloat clearColour[4] = {0, 0, 0, 0};
    GLboolean colourMask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    gl->glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
    gl->glGetBooleanv(GL_COLOR_WRITEMASK, colourMask);
    const GLboolean scissor = gl->glIsEnabled(GL_SCISSOR_TEST);

    gl->glDisable(GL_SCISSOR_TEST);
    gl->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl->glClearColor(m_background.redF(), m_background.greenF(), m_background.blueF(), 1.0f);
    gl->glClear(GL_COLOR_BUFFER_BIT);

    gl->glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
    gl->glColorMask(colourMask[0], colourMask[1], colourMask[2], colourMask[3]);
    if (scissor)
        gl->glEnable(GL_SCISSOR_TEST);
}

void F3DWidget::recordBackground(const QString &value)
{
    // Read as the library reads the option, so that the colour recorded is the
    // one the engine will have.
    librarycall::attempt([&] {
        const f3d::color_t colour = f3d::options::parse<f3d::color_t>(value.toStdString());
        m_background = QColor::fromRgbF(float(qBound(0.0, colour.r(), 1.0)), float(qBound(0.0, colour.g(), 1.0)),
                                        float(qBound(0.0, colour.b(), 1.0)));
    });
    m_loadStatus->setBackground(m_background);
    // With an engine, the option's write asks for the frame.
    if (!m_engine)
        requestRender();
}

LoadRefusal F3DWidget::refusalOfFailedLoad(const QString &message) const
{
    // The guard's reason, when it refused the file; else what went wrong here.
    if (m_guarded->refusal().isRefused())
        return m_guarded->refusal();
    if (message == QLatin1String("Failed to initialize 3D engine"))
        return LoadRefusal::of(LoadRefusal::Cause::EngineFailed);
    return LoadRefusal::of(LoadRefusal::Cause::LibraryError, m_lastAddError);
}
