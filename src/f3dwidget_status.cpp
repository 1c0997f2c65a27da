// F3DWidget: what the view says in place of a model, the wait for the guard and
// a refusal, and the background colour it says it on, which is the colour the
// view shows from its first frame, before any engine exists.

#include "f3dwidget.h"

#include "librarycall.h"
#include "loadrefusal.h"
#include "statuspanel.h"

#include <f3d/options.h>
#include <f3d/types.h>

#include <QFileInfo>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPalette>

namespace {

// Past this the loading text counts the seconds: a wait worth explaining.
constexpr qint64 countSecondsAfterMs = 3000;

} // namespace

QColor F3DWidget::paletteBackground()
{
    return QGuiApplication::palette().color(QPalette::Window);
}

void F3DWidget::setStatusFile(const QString &path)
{
    hideStatus();
    m_statusFileName = QFileInfo(path).fileName();
    // The user waits from here on.
    m_loadingClock.start();
}

void F3DWidget::showRefusal(const LoadRefusal &refusal)
{
    m_loadingSecondsTimer.stop();
    m_status = Status::Refused;
    showStatus(m_statusFileName, refusal.userText());
}

void F3DWidget::hideStatus()
{
    m_status = Status::None;
    m_loadingSecondsTimer.stop();
    if (m_statusPanel)
        m_statusPanel->hide();
}

void F3DWidget::setLoadingTextVisible(bool visible)
{
    // A refusal is this load's last word: the Loading text neither hides nor covers it.
    if (m_status == Status::Refused)
        return;
    if (!visible) {
        hideStatus();
        return;
    }
    if (!m_loadingSecondsTimer.isSingleShot()) {
        m_loadingSecondsTimer.setSingleShot(true);
        m_loadingSecondsTimer.setTimerType(Qt::PreciseTimer);
        connect(&m_loadingSecondsTimer, &QTimer::timeout, this, &F3DWidget::showLoadingText);
    }
    m_status = Status::Loading;
    showLoadingText();
}

void F3DWidget::showLoadingText()
{
    const qint64 waitedMs = m_loadingClock.elapsed();
    const QString seconds = waitedMs >= countSecondsAfterMs ? tr("%1 s").arg(waitedMs / 1000) : QString();
    showStatus(tr("Loading %1").arg(m_statusFileName), seconds);
    // Woken at the next whole second of the wait.
    m_loadingSecondsTimer.start(int(1000 - waitedMs % 1000));
}

void F3DWidget::showStatus(const QString &title, const QString &message)
{
    if (!m_statusPanel)
        m_statusPanel = new StatusPanel(this);
    m_statusPanel->setBackground(m_background);
    m_statusPanel->setTexts(title, message);
    m_statusPanel->show();
    m_statusPanel->raise();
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
    if (m_statusPanel)
        m_statusPanel->setBackground(m_background);
    // With an engine, the option's write asks for the frame.
    if (!m_engine)
        requestRender();
}

LoadRefusal F3DWidget::refusalOfFailedLoad(const QString &message) const
{
    // The guard's reason, when it refused the file; else what went wrong here.
    if (m_refusal.isRefused())
        return m_refusal;
    LoadRefusal refusal;
    if (message == QLatin1String("Failed to initialize 3D engine")) {
        refusal.cause = LoadRefusal::Cause::EngineFailed;
    } else {
        refusal.cause = LoadRefusal::Cause::LibraryError;
        refusal.detail = m_lastAddError;
    }
    return refusal;
}
