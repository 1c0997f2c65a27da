#include "loadstatus.h"

#include "statuspanel.h"

#include <QFileInfo>
#include <QWidget>

namespace {

// Shorter waits pass without the text.
constexpr int loadingTextDelayMs = 400;
// Past this the loading text counts the seconds: a wait worth explaining.
constexpr qint64 countSecondsAfterMs = 3000;

} // namespace

LoadStatus::LoadStatus(QWidget *view) : QObject(view), m_view(view)
{
    m_delay.setSingleShot(true);
    m_delay.setInterval(loadingTextDelayMs);
    connect(&m_delay, &QTimer::timeout, this, [this] {
        if (m_status == Status::Refused)
            return;
        m_status = Status::Loading;
        showLoadingText();
    });
    m_secondsTimer.setSingleShot(true);
    m_secondsTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_secondsTimer, &QTimer::timeout, this, &LoadStatus::showLoadingText);
}

void LoadStatus::setFile(const QString &path)
{
    hide();
    m_fileName = QFileInfo(path).fileName();
    m_clock.start();
}

void LoadStatus::showRefusal(const LoadRefusal &refusal)
{
    m_delay.stop();
    m_secondsTimer.stop();
    m_status = Status::Refused;
    showPanel(m_fileName, refusal.userText());
}

void LoadStatus::hide()
{
    m_status = Status::None;
    m_delay.stop();
    m_secondsTimer.stop();
    if (m_panel)
        m_panel->hide();
}

void LoadStatus::expectWait()
{
    if (m_status != Status::Refused && !m_delay.isActive() && m_status != Status::Loading)
        m_delay.start();
}

void LoadStatus::endWait()
{
    m_delay.stop();
    if (m_status == Status::Loading)
        hide();
}

void LoadStatus::setBackground(const QColor &colour)
{
    m_background = colour;
    if (m_panel)
        m_panel->setBackground(colour);
}

void LoadStatus::showLoadingText()
{
    const qint64 waitedMs = m_clock.elapsed();
    const QString seconds = waitedMs >= countSecondsAfterMs ? tr("%1 s").arg(waitedMs / 1000) : QString();
    showPanel(tr("Loading %1").arg(m_fileName), seconds);
    // Woken at the next whole second of the wait.
    m_secondsTimer.start(int(1000 - waitedMs % 1000));
}

void LoadStatus::showPanel(const QString &title, const QString &message)
{
    if (!m_panel)
        m_panel = new StatusPanel(m_view);
    m_panel->setBackground(m_background);
    m_panel->setTexts(title, message);
    m_panel->show();
    m_panel->raise();
}
