#include "guardedload.h"

#include "f3dlib.h"
#include "f3dwidget.h"
#include "guardclient.h"
#include "pathalias.h"
#include "scenereader.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <utility>

namespace {

// A file that changed each time it was judged is refused after this many
// judgements more: it is still being written.
constexpr int rejudgements = 3;

// The guard's request for a file as a view asks for it: the view's own file
// and the files it judges ahead get the same fields, so that a verdict found
// ahead is the one remembered for the view that shows the file.
GuardJob jobFor(const GuardedLoad::Target &target)
{
    GuardJob job;
    job.file = target.file;
    job.pathIsAlias = target.loadPathIsAlias;
    job.request.path = f3dlib::libraryBytes(target.loadPath);
    job.request.forceReader = target.forceReader;
    if (target.skipContentCheck)
        job.request.skipContentCheck = target.skipContentCheck->toStdString();
    job.request.stepRetry = isStepFile(target.file) && !target.forceReader;
    job.request.check = !isStepFile(target.file);
    return job;
}

} // namespace

GuardedLoad::GuardedLoad(GuardClient *client, std::shared_ptr<SceneReader> reader, QObject *parent)
    : QObject(parent), m_client(client), m_reader(reader ? std::move(reader) : std::make_shared<SceneReader>())
{
}

GuardedLoad::~GuardedLoad()
{
    drop();
    for (const quint64 ticket : std::as_const(m_adjacentTickets))
        if (m_client)
            m_client->cancel(ticket);
}

bool GuardedLoad::guarded() const
{
    return !m_client || m_client->isEnabled();
}

SceneReader &GuardedLoad::reader() const
{
    return *m_reader;
}

LoadRefusal GuardedLoad::start(const Target &target)
{
    drop();
    m_target = target;
    m_loadClock.start();
    m_shownBytes = QFileInfo(target.file).size();
    m_shownReadMs = 0;
    m_shownMs = -1;
    if (!m_adjacentFiles.isEmpty() && !m_adjacentArgs) {
        // The files ahead are judged with the arguments this load asks with.
        m_adjacentArgs = target;
        // A file refused here has no signal of the view to wait for.
        QTimer::singleShot(0, this, [this] {
            if (!m_target)
                judgeAdjacentFiles();
        });
    }
    if (!m_client) {
        m_state = State::Refused;
        m_refusal = LoadRefusal::of(LoadRefusal::Cause::GuardUnavailable, QStringLiteral("the view has no guard client"));
        return m_refusal;
    }
    request();
    if (isStepFile(target.file) || m_state != State::Waiting)
        return m_state == State::Refused ? m_refusal : LoadRefusal();

    // The guard runs the library's check; its answer is taken if it comes
    // within a moment. A file whose check takes longer is judged by its
    // extension now and by the guard's verdict later.
    const GuardClient::Early early = m_client->awaitCheck(m_ticket);
    if (early.progress == GuardClient::Progress::Decided && early.verdict.kind == GuardVerdict::Kind::Refused) {
        m_refusal = early.verdict.refusal;
        m_refusalRemembered = early.verdict.remembered;
        logRefusal();
        return m_refusal;
    }
    if (early.progress == GuardClient::Progress::Waiting && !target.forceReader
        && !f3dlib::hasReaderFor(QFileInfo(target.file).suffix().toLower()))
        return LoadRefusal::of(LoadRefusal::Cause::UnsupportedExtension, QFileInfo(target.file).suffix());
    return LoadRefusal();
}

void GuardedLoad::request()
{
    GuardJob job = jobFor(*m_target);
#ifdef Q_OS_WIN
    // The alias the view would fall back to, made now so that the guard can
    // try it too. Elsewhere the library opens every path by its bytes.
    if (!m_target->loadPathIsAlias && m_guardAliasPath.isEmpty() && needsAsciiAlias(m_target->file))
        m_guardAliasPath = f3d::workaround::createAsciiAlias(m_target->file);
    if (!m_guardAliasPath.isEmpty())
        job.request.alias = f3dlib::libraryBytes(f3d::workaround::normalizeLoadPath(m_guardAliasPath));
#endif
    if (m_ticket != 0)
        m_client->cancel(m_ticket);
    m_state = State::Waiting;
    m_ticket = m_client->request(job, this, [this](const GuardVerdict &verdict) { onVerdict(verdict); });
    if (m_state == State::Waiting)
        emit waitStarted();
}

void GuardedLoad::onVerdict(const GuardVerdict &verdict)
{
    m_ticket = 0;
    switch (verdict.kind) {
    case GuardVerdict::Kind::Unguarded:
        m_state = State::Off;
        break;
    case GuardVerdict::Kind::Read:
        m_state = State::Read;
        m_shownReadMs = verdict.readMs;
        m_way = verdict.way;
        m_identity = verdict.identity;
        m_named = verdict.named;
        break;
    case GuardVerdict::Kind::Refused:
        m_state = State::Refused;
        m_refusal = verdict.refusal;
        m_refusalRemembered = verdict.remembered;
        break;
    }
    if (!(m_state == State::Read && guardprotocol::usesAlias(m_way)))
        deleteGuardAlias();
    emit verdictArrived();
}

bool GuardedLoad::unchangedSinceRead() const
{
    if (m_state != State::Read)
        return m_state == State::Off;
    const std::optional<platform::FileIdentity> now = m_target ? fileIdentityOf(m_target->file) : std::nullopt;
    return now && m_identity && *now == *m_identity && namedFilesUnchanged(m_named);
}

void GuardedLoad::checkBeforeAdd()
{
    if (m_state != State::Read || unchangedSinceRead())
        return;
    // What the guard read is not what would be added now.
    if (++m_judgements > rejudgements) {
        m_state = State::Refused;
        m_refusal = LoadRefusal::of(LoadRefusal::Cause::KeptChanging);
        m_refusalRemembered = false;
        return;
    }
    qDebug() << "[SolidPane]" << "File changed since the guard read it, reading it again:" << m_target->file;
    request();
}

void GuardedLoad::drop()
{
    if (m_ticket != 0 && m_client)
        m_client->cancel(m_ticket);
    m_ticket = 0;
    m_target.reset();
    m_state = State::Off;
    m_way = guardprotocol::Way::Direct;
    m_identity.reset();
    m_named.clear();
    m_judgements = 0;
    m_refusal = LoadRefusal();
    m_refusalRemembered = false;
    deleteGuardAlias();
}

void GuardedLoad::deleteGuardAlias()
{
    if (!m_guardAliasPath.isEmpty()) {
        QFile::remove(m_guardAliasPath);
        m_guardAliasPath.clear();
    }
}

void GuardedLoad::logRefusal() const
{
    QDebug line = qDebug();
    line << "[SolidPane]" << "Guard refused the file:" << m_refusal.logText() << "path:"
         << (m_target ? m_target->file : QString());
    if (m_refusalRemembered)
        line << "(remembered)";
}

QString GuardedLoad::takeAlias()
{
    return std::exchange(m_guardAliasPath, QString());
}

bool GuardedLoad::add(f3d::engine &engine, const QString &loadPath)
{
    // The last look before the library opens the file; what is left is the
    // moment between this check and the library's own open.
    if (m_state != State::Off && !unchangedSinceRead()) {
        qDebug() << "[SolidPane]" << "File changed since the guard read it, not adding it:" << loadPath;
        return false;
    }
    m_reader->add(engine, loadPath);
    return true;
}

void GuardedLoad::setAdjacentFiles(const QStringList &files)
{
    for (const quint64 ticket : std::as_const(m_adjacentTickets))
        if (m_client)
            m_client->cancel(ticket);
    m_adjacentTickets.clear();
    m_adjacentFiles = files;
    m_adjacentArgs.reset();
}

void GuardedLoad::noteShown()
{
    if (m_shownMs < 0 && m_loadClock.isValid())
        m_shownMs = m_loadClock.elapsed();
}

void GuardedLoad::judgeAdjacentFiles()
{
    // Once per load, and only with the arguments the load asked with.
    if (!m_adjacentArgs || !m_client)
        return;
    noteShown();
    const qint64 bound = aheadBoundBytes(m_shownBytes, m_shownReadMs, m_shownMs);
    const QStringList files = std::exchange(m_adjacentFiles, QStringList());
    const Target args = *std::exchange(m_adjacentArgs, std::nullopt);
    for (const QString &file : files) {
        const QString absolute = QFileInfo(file).absoluteFilePath();
        // What the view would refuse by its extension is not worth a read.
        if (!args.forceReader && !f3dlib::hasReaderFor(QFileInfo(absolute).suffix().toLower()))
            continue;
        if (QFileInfo(absolute).size() > bound) {
            qDebug() << "[SolidPane]" << "Not judged ahead, larger than" << bound << "bytes:" << absolute;
            continue;
        }
        Target ahead = args;
        ahead.file = resolvedFile(absolute);
        ahead.loadPath = f3d::workaround::normalizeLoadPath(ahead.file);
        ahead.loadPathIsAlias = false;
#ifdef Q_OS_WIN
        // Its request would offer an alias, made only for a file being shown.
        if (needsAsciiAlias(ahead.file))
            continue;
#endif
        if (const quint64 ticket = m_client->judgeSoon(jobFor(ahead), this))
            m_adjacentTickets.append(ticket);
    }
}

qint64 aheadBoundBytes(qint64 shownBytes, qint64 shownReadMs, qint64 shownMs)
{
    const qint64 least = std::max(alwaysAheadBytes, shownBytes);
    if (shownReadMs <= 0 || shownMs <= shownReadMs)
        return least;
    // Bytes per millisecond of the shown file's read, over the time it took to show.
    const double bound = double(shownBytes) / double(shownReadMs) * double(shownMs);
    if (bound >= double(std::numeric_limits<qint64>::max()))
        return std::numeric_limits<qint64>::max();
    return std::max(least, qint64(bound));
}

QString resolvedFile(const QString &absolutePath)
{
    // Only a name that leads to the same file: a target whose bytes a QString
    // cannot hold is reached by the name given.
    const QFileInfo info(absolutePath);
    const QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty() || canonical == absolutePath)
        return absolutePath;
    const std::optional<platform::FileIdentity> given = fileIdentityOf(absolutePath);
    const std::optional<platform::FileIdentity> resolved = fileIdentityOf(canonical);
    return given && resolved && *given == *resolved ? canonical : absolutePath;
}
