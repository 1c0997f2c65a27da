// F3DWidget: guarded loading. Once `load` has accepted a file, the guard
// process reads it; the deferred load waits for the verdict (the engine is
// made meanwhile) and adds the file only the way the guard read it. A quiet
// "Loading" text shows when the wait is long enough to notice. Once the file
// is shown or refused, the files the host may show next are judged ahead.

#include "f3dwidget.h"

#include "f3dlib.h"
#include "guardclient.h"
#include "librarycall.h"
#include "pathalias.h"
#include "platform/platform.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <utility>

namespace {

// Shorter waits pass without the text, so a fast file never flashes it.
constexpr int loadingTextDelayMs = 400;
// A file that changed each time it was judged is refused after this many
// judgements more: it is still being written.
constexpr int rejudgements = 3;

// The guard's request for `file` as a view asks for it: the view's own file
// and the files it judges ahead get the same fields, so that a verdict found
// ahead is the one remembered for the view that shows the file.
GuardJob guardJobFor(const QString &file, const QString &loadPath, const std::optional<std::string> &forceReader,
                     const std::optional<QString> &skipContentCheck)
{
    GuardJob job;
    job.file = file;
    job.request.path = f3dlib::libraryBytes(loadPath);
    job.request.forceReader = forceReader;
    if (skipContentCheck)
        job.request.skipContentCheck = skipContentCheck->toStdString();
    job.request.stepRetry = isStepFile(file) && !forceReader;
    job.request.check = !isStepFile(file);
    return job;
}

} // namespace

void F3DWidget::startGuardRead()
{
    GuardJob job = guardJobFor(m_filePath, m_loadPath, m_argForceReader, m_argSkipContentCheck);
    job.pathIsAlias = !m_aliasPath.isEmpty();
#ifdef Q_OS_WIN
    // The alias the view would fall back to, made now so that the guard can
    // try it too. Elsewhere the library opens every path by its bytes.
    if (m_aliasPath.isEmpty() && m_guardAliasPath.isEmpty() && needsAsciiAlias(m_filePath)) {
        m_guardAliasPath = f3d::workaround::createAsciiAlias(m_filePath);
    }
    if (!m_guardAliasPath.isEmpty())
        job.request.alias = f3dlib::libraryBytes(f3d::workaround::normalizeLoadPath(m_guardAliasPath));
#endif
    if (!m_adjacentFiles.isEmpty() && !m_adjacentArgsTaken) {
        // The load's arguments as it asks with them: a refusal clears them.
        m_adjacentArgsTaken = true;
        m_adjacentForceReader = m_argForceReader;
        m_adjacentSkipContentCheck = m_argSkipContentCheck;
        // A file refused by `load` itself has no signal to wait for.
        QTimer::singleShot(0, this, [this] {
            if (m_filePath.isEmpty())
                judgeAdjacentFiles();
        });
    }

    if (m_guardTicket != 0)
        GuardClient::instance().cancel(m_guardTicket);
    m_guardRead = GuardRead::Waiting;
    m_guardTicket = GuardClient::instance().request(job, this, [this](const GuardVerdict &verdict) {
        onGuardVerdict(verdict);
    });
    if (!m_loadingTextTimer.isSingleShot()) {
        m_loadingTextTimer.setSingleShot(true);
        m_loadingTextTimer.setInterval(loadingTextDelayMs);
        connect(&m_loadingTextTimer, &QTimer::timeout, this, [this] {
            setLoadingTextVisible(m_guardRead == GuardRead::Waiting);
        });
    }
    if (!m_loadingTextTimer.isActive())
        m_loadingTextTimer.start();
}

void F3DWidget::onGuardVerdict(const GuardVerdict &verdict)
{
    m_guardTicket = 0;
    switch (verdict.kind) {
    case GuardVerdict::Kind::Unguarded:
        m_guardRead = GuardRead::Off;
        break;
    case GuardVerdict::Kind::Read:
        m_guardRead = GuardRead::Read;
        m_guardWay = verdict.way;
        m_guardIdentity = verdict.identity;
        if (guardprotocol::usesAlias(verdict.way) && !m_guardAliasPath.isEmpty()) {
            m_aliasPath = m_guardAliasPath;
            m_loadPath = f3d::workaround::normalizeLoadPath(m_aliasPath);
            m_guardAliasPath.clear();
        }
        break;
    case GuardVerdict::Kind::Refused:
        m_guardRead = GuardRead::Refused;
        m_refusal = verdict.refusal;
        m_refusalRemembered = verdict.remembered;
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

bool F3DWidget::stillAsJudged() const
{
    const std::optional<platform::FileIdentity> now = fileIdentityOf(m_filePath);
    return now && m_guardIdentity && *now == *m_guardIdentity;
}

void F3DWidget::judgeAgain()
{
    // What the guard read is not what would be added now.
    if (++m_guardJudgements > rejudgements) {
        m_guardRead = GuardRead::Refused;
        m_refusal = LoadRefusal();
        m_refusal.cause = LoadRefusal::Cause::KeptChanging;
        m_refusalRemembered = false;
        return;
    }
    qDebug() << "[SolidPane]" << "File changed since the guard read it, reading it again:" << m_filePath;
    startGuardRead();
}

void F3DWidget::dropGuardRead()
{
    if (m_guardTicket != 0)
        GuardClient::instance().cancel(m_guardTicket);
    m_guardTicket = 0;
    m_guardRead = GuardRead::Off;
    m_guardWay = guardprotocol::Way::Direct;
    m_guardIdentity.reset();
    m_guardJudgements = 0;
    m_refusal = LoadRefusal();
    m_refusalRemembered = false;
    m_lastAddError.clear();
    m_guardWaitGeneration = 0;
    if (!m_guardAliasPath.isEmpty()) {
        QFile::remove(m_guardAliasPath);
        m_guardAliasPath.clear();
    }
    m_loadingTextTimer.stop();
    setLoadingTextVisible(false);
}

void F3DWidget::logRefusal(const LoadRefusal &refusal, bool remembered) const
{
    QDebug line = qDebug();
    line << "[SolidPane]" << "Guard refused the file:" << refusal.logText() << "path:" << m_filePath;
    if (remembered)
        line << "(remembered)";
}

bool F3DWidget::addGuardedWay()
{
    if (m_guardRead == GuardRead::Refused) {
        logRefusal(m_refusal, m_refusalRemembered);
        return false;
    }
    // Only the way the guard read it: the view's context never sees another reader's attempt.
    m_forceReader = guardprotocol::forcesStep(m_guardWay) ? std::optional<std::string>(guardprotocol::stepReader)
                                                          : m_argForceReader;
    return tryAdd("Error loading model");
}

void F3DWidget::setAdjacentFiles(const QStringList &files)
{
    for (const quint64 ticket : std::as_const(m_adjacentTickets))
        GuardClient::instance().cancel(ticket);
    m_adjacentTickets.clear();
    m_adjacentFiles = files;
    m_adjacentArgsTaken = false;
    connect(this, &F3DWidget::sigLoaded, this, &F3DWidget::judgeAdjacentFilesAfterFrame, Qt::UniqueConnection);
    connect(this, &F3DWidget::sigLoadFailed, this, &F3DWidget::judgeAdjacentFiles, Qt::UniqueConnection);
}

void F3DWidget::judgeAdjacentFilesAfterFrame()
{
    // A guard read of the next file, and the guard it may start, would take
    // the processor from the first frame of this one.
    connect(this, &QOpenGLWidget::frameSwapped, this, &F3DWidget::judgeAdjacentFiles,
            Qt::ConnectionType(Qt::UniqueConnection | Qt::SingleShotConnection));
}

void F3DWidget::judgeAdjacentFiles()
{
    // Once per load, and only with the arguments the load asked with.
    if (!m_adjacentArgsTaken)
        return;
    const QStringList files = std::exchange(m_adjacentFiles, QStringList());
    m_adjacentArgsTaken = false;
    for (const QString &file : files) {
        const QString absolute = QFileInfo(file).absoluteFilePath();
        // What the view would refuse by its extension is not worth a read.
        if (!m_adjacentForceReader && !f3dlib::hasReaderFor(QFileInfo(absolute).suffix().toLower()))
            continue;
#ifdef Q_OS_WIN
        // Its request would offer an alias, made only for a file being shown.
        if (needsAsciiAlias(absolute))
            continue;
#endif
        const GuardJob job = guardJobFor(absolute, f3d::workaround::normalizeLoadPath(absolute),
                                         m_adjacentForceReader, m_adjacentSkipContentCheck);
        if (const quint64 ticket = GuardClient::instance().judgeSoon(job, this))
            m_adjacentTickets.append(ticket);
    }
}
