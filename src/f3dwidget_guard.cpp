// F3DWidget: guarded loading. Once `load` has accepted a file, the guard
// process reads it; the deferred load waits for the verdict (the engine is
// made meanwhile) and adds the file only the way the guard read it. A quiet
// "Loading" text shows when the wait is long enough to notice.

#include "f3dwidget.h"

#include "f3dguard.h"
#include "f3dlib.h"
#include "guardclient.h"
#include "pathalias.h"

#include <QDebug>
#include <QFile>


namespace {

// Shorter waits pass without the text, so a fast file never flashes it.
constexpr int loadingTextDelayMs = 400;

} // namespace

void F3DWidget::startGuardRead()
{
    GuardClient &guard = GuardClient::instance();
    if (!guard.isUsable())
        return;

    GuardJob job;
    job.file = m_filePath;
    job.pathIsAlias = !m_aliasPath.isEmpty();
    job.request.path = f3dlib::libraryBytes(m_loadPath);
    // The alias the deferred load would fall back to, made now so that the
    // guard can try it too.
    if (m_aliasPath.isEmpty() && needsAsciiAlias(m_filePath)) {
        m_guardAliasPath = f3d::workaround::createAsciiAlias(m_filePath);
        if (!m_guardAliasPath.isEmpty())
            job.request.alias = f3dlib::libraryBytes(f3d::workaround::normalizeLoadPath(m_guardAliasPath));
    }
    job.request.forceReader = m_argForceReader;
    if (m_argSkipContentCheck)
        job.request.skipContentCheck = m_argSkipContentCheck->toStdString();
    job.request.stepRetry = isStepFile(m_filePath) && !m_argForceReader;

    m_guardRead = GuardRead::Waiting;
    m_guardTicket = guard.request(job, this, [this](const GuardVerdict &verdict) { onGuardVerdict(verdict); });
    if (!m_loadingTextTimer.isSingleShot()) {
        m_loadingTextTimer.setSingleShot(true);
        m_loadingTextTimer.setInterval(loadingTextDelayMs);
        connect(&m_loadingTextTimer, &QTimer::timeout, this, [this] {
            setLoadingTextVisible(m_guardRead == GuardRead::Waiting);
        });
    }
    m_loadingTextTimer.start();
}

void F3DWidget::onGuardVerdict(const GuardVerdict &verdict)
{
    m_guardTicket = 0;
    switch (verdict.kind) {
    case GuardVerdict::Kind::Unavailable:
        m_guardRead = GuardRead::Off;
        break;
    case GuardVerdict::Kind::Read:
        m_guardRead = GuardRead::Read;
        m_guardWay = verdict.way;
        if (guardprotocol::usesAlias(verdict.way) && !m_guardAliasPath.isEmpty()) {
            m_aliasPath = m_guardAliasPath;
            m_loadPath = f3d::workaround::normalizeLoadPath(m_aliasPath);
            m_guardAliasPath.clear();
        }
        break;
    case GuardVerdict::Kind::Refused:
        m_guardRead = GuardRead::Refused;
        m_guardReason = verdict.reason;
        break;
    }
    if (!m_guardAliasPath.isEmpty()) {
        QFile::remove(m_guardAliasPath);
        m_guardAliasPath.clear();
    }
    m_loadingTextTimer.stop();
    setLoadingTextVisible(false);

    const quint64 waiting = m_guardWaitGeneration;
    m_guardWaitGeneration = 0;
    if (waiting != 0 && m_loadPending && waiting == m_loadGeneration)
        runDeferredLoad(waiting);
}

void F3DWidget::dropGuardRead()
{
    if (m_guardTicket != 0)
        GuardClient::instance().cancel(m_guardTicket);
    m_guardTicket = 0;
    m_guardRead = GuardRead::Off;
    m_guardWay = guardprotocol::Way::Direct;
    m_guardReason.clear();
    m_guardWaitGeneration = 0;
    if (!m_guardAliasPath.isEmpty()) {
        QFile::remove(m_guardAliasPath);
        m_guardAliasPath.clear();
    }
    m_loadingTextTimer.stop();
    setLoadingTextVisible(false);
}

bool F3DWidget::addGuardedWay()
{
    if (m_guardRead == GuardRead::Refused) {
        qDebug() << "[SolidPane]" << "Guard refused the file:" << m_guardReason << "path:" << m_filePath;
        return false;
    }
    m_forceReader = guardprotocol::forcesStep(m_guardWay) ? std::optional<std::string>(guardprotocol::stepReader)
                                                          : m_argForceReader;
    bool added = false;
    f3dguard::guardedLogged("Error loading model", [&] { added = addSceneContent(); }, "path:", m_loadPath);
    return added;
}
