#include "guardclient.h"

#include "platform/platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSettings>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Remembered verdicts; each is a few bytes.
constexpr int verdictCapacity = 4096;

bool isReadyLine(const QByteArray &line)
{
    return line.trimmed() == QByteArray(guardprotocol::readyLine.data(), int(guardprotocol::readyLine.size()));
}

// A line of what a guard wrote, left in the process's buffer until it is taken.
enum class LineState { None, Whole, TooLong };
LineState peekLine(QIODevice &output, QByteArray *line)
{
    const auto bound = qint64(guardprotocol::maxLineBytes);
    if (!output.canReadLine())
        return output.bytesAvailable() >= bound ? LineState::TooLong : LineState::None;
    const QByteArray head = output.peek(bound);
    const qsizetype end = head.indexOf('\n');
    if (end < 0)
        return LineState::TooLong;
    *line = head.left(end + 1);
    return LineState::Whole;
}

QString shortText(const QByteArray &line)
{
    return QString::fromLocal8Bit(line.trimmed().left(80));
}

QString seconds(int ms)
{
    return QStringLiteral("%1 s").arg(ms / 1000.0);
}

// Ends a guard process. Its finished signal still comes, and lets the process
// object go then; one that never ran goes now.
void endProcess(QProcess *process)
{
    if (!process)
        return;
    if (process->state() == QProcess::NotRunning)
        process->deleteLater();
    else
        process->kill();
}

} // namespace

std::optional<platform::FileIdentity> fileIdentityOf(const QString &file)
{
#ifdef Q_OS_WIN
    return platform::fileIdentity(file.toStdString());
#else
    return platform::fileIdentity(QFile::encodeName(file).toStdString());
#endif
}

bool namedFilesUnchanged(const std::vector<guardprotocol::NamedFile> &files)
{
    return std::all_of(files.begin(), files.end(), [](const guardprotocol::NamedFile &file) {
        return platform::fileIdentity(file.path) == file.identity;
    });
}

QString verdictKey(const GuardJob &job, const platform::FileIdentity &identity, qint64 memoryLimitMiB)
{
    const guardprotocol::Request &r = job.request;
    const auto optional = [](const std::optional<std::string> &value) {
        return value ? QStringLiteral("=") + QString::fromStdString(*value) : QStringLiteral("-");
    };
    const auto number = [](auto value) { return QString::number(value); };
    return QStringList{QFileInfo(job.file).absoluteFilePath(),
                       number(identity.volume),
                       number(identity.fileHigh),
                       number(identity.fileLow),
                       number(identity.size),
                       number(identity.modified),
                       number(identity.changed),
                       number(memoryLimitMiB),
                       job.pathIsAlias ? QStringLiteral("alias") : QStringLiteral("file"),
                       r.alias.empty() ? QStringLiteral("-") : QStringLiteral("fallback"),
                       optional(r.forceReader),
                       optional(r.skipContentCheck),
                       r.stepRetry ? QStringLiteral("step") : QStringLiteral("-")}
        .join(QLatin1Char('\n'));
}

GuardClient::GuardClient(const GuardTiming &timing, QObject *parent)
    : QObject(parent), m_timing(timing), m_verdicts(verdictCapacity)
{
    m_timeLimit.setSingleShot(true);
    connect(&m_timeLimit, &QTimer::timeout, this, &GuardClient::onTimeLimit);
    m_takeLimit.setSingleShot(true);
    connect(&m_takeLimit, &QTimer::timeout, this, [this] {
        // What the guard wrote while this thread was busy counts.
        drain();
        if (m_current && !m_current->taken)
            guardFailed(QStringLiteral("the guard program stopped answering"));
    });
    m_startLimit.setSingleShot(true);
    connect(&m_startLimit, &QTimer::timeout, this, [this] {
        drain();
        if (m_process && !m_ready)
            guardFailed(QStringLiteral("the guard program did not become ready within %1").arg(seconds(m_timing.readyDeadlineMs)));
    });
    if (QCoreApplication *application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &GuardClient::shutDown);
}

GuardClient::~GuardClient()
{
    shutDown();
}

void GuardClient::shutDown()
{
    // Nothing a guard holds is worth waiting for. Every guard, also one ended
    // earlier whose end has not been seen yet, is ended and reaped here, so no
    // process outlives the application.
    m_shutDown = true;
    m_timeLimit.stop();
    m_takeLimit.stop();
    m_startLimit.stop();
    m_process = nullptr;
    m_spare = nullptr;
    for (QProcess *process : findChildren<QProcess *>(QString(), Qt::FindDirectChildrenOnly)) {
        process->disconnect(this);
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(1000);
        }
        delete process;
    }
}

void GuardClient::logOnce(const QString &line)
{
    if (m_logged.contains(line))
        return;
    m_logged.insert(line);
    qDebug().noquote() << "[SolidPane]" << line;
}

void GuardClient::configure(const GuardSettings &settings)
{
    for (const QString &line : settings.adjusted)
        logOnce(line);
    if (settings != m_settings) {
        const bool replace = settings.program != m_settings.program
            || settings.memoryLimitMiB != m_settings.memoryLimitMiB || !settings.enabled;
        if (settings.program != m_settings.program)
            m_verdicts.clear();
        m_settings = settings;
        // New settings deserve a guard at once, whatever the old ones did.
        m_failures = 0;
        m_failure.clear();
        m_retryAt = QDeadlineTimer();
        if (replace) {
            endSpare();
            if (m_current)
                m_replaceAfterRead = true;
            else
                endGuard();
        }
    }
    if (isEnabled())
        startGuard();
    else
        logUnguarded();
}

void GuardClient::logUnguarded()
{
    logOnce(QStringLiteral("Reading without the guard: \"switched off in the settings (%1)\"")
                .arg(QLatin1String(guardsettings::enabledKey)));
}

bool GuardClient::isEnabled() const
{
    // Only the settings switch it off: a client that has shut down judges
    // nothing, and refuses every file.
    return m_settings.enabled;
}

void GuardClient::setTiming(const GuardTiming &timing)
{
    m_timing = timing;
}

QString GuardClient::unavailableReason() const
{
    if (m_settings.program.isEmpty())
        return QStringLiteral("no guard program is known");
    const QFileInfo program(m_settings.program);
    if (!program.isFile())
        return QStringLiteral("no guard program at %1").arg(m_settings.program);
    if (!program.isExecutable())
        return QStringLiteral("the guard program %1 is not executable").arg(m_settings.program);
    if (!m_process && m_failures > 0 && !m_retryAt.hasExpired())
        return m_failure;
    return QString();
}

GuardVerdict GuardClient::unavailable(const QString &reason) const
{
    GuardVerdict verdict;
    verdict.refusal = LoadRefusal::of(LoadRefusal::Cause::GuardUnavailable, reason);
    return verdict;
}

quint64 GuardClient::request(const GuardJob &job, QObject *receiver, Callback done)
{
    const quint64 ticket = ++m_lastTicket;
    m_waiters.insert(ticket, Waiter{receiver, std::move(done)});
    if (!isEnabled()) {
        logUnguarded();
        GuardVerdict verdict;
        verdict.kind = GuardVerdict::Kind::Unguarded;
        decide(ticket, verdict);
        return ticket;
    }
    if (m_shutDown) {
        decide(ticket, unavailable(QStringLiteral("the application is quitting")));
        return ticket;
    }
    Pending pending = pendingFor(ticket, job);
    if (pending.key) {
        if (const GuardVerdict *known = rememberedVerdict(*pending.key)) {
            GuardVerdict verdict = *known;
            verdict.remembered = true;
            decide(ticket, verdict);
            return ticket;
        }
    }
    const QString reason = unavailableReason();
    if (!reason.isEmpty()) {
        decide(ticket, unavailable(reason));
        return ticket;
    }
    // The same file, judged soon or asked for by another view: one read answers both.
    if (Pending *same = pending.key ? readOf(*pending.key) : nullptr)
        same->tickets.append(ticket);
    else
        m_queue.push_back(std::move(pending));
    giveWay();
    dispatch();
    return ticket;
}

quint64 GuardClient::judgeSoon(const GuardJob &job, QObject *owner)
{
    if (!m_settings.enabled || m_shutDown || !unavailableReason().isEmpty())
        return 0;
    // What the view refuses before it asks is not worth a read.
    const QFileInfo info(job.file);
    if (!info.isFile() || !info.isReadable() || info.size() == 0)
        return 0;
    const quint64 ticket = m_lastTicket + 1; // taken only when sent
    Pending pending = pendingFor(ticket, job);
    if (!pending.key || rememberedVerdict(*pending.key))
        return 0;

    m_lastTicket = ticket;
    m_soon.insert(ticket);
    if (Pending *same = readOf(*pending.key)) {
        same->tickets.append(ticket);
    } else {
        m_queue.push_back(std::move(pending));
        dispatch();
    }
    if (owner)
        connect(owner, &QObject::destroyed, this, [this, ticket] { cancel(ticket); });
    return ticket;
}

const GuardVerdict *GuardClient::rememberedVerdict(const QString &key)
{
    // A verdict holds only for the files it read: one of them changed, and it is forgotten.
    const GuardVerdict *known = m_verdicts.object(key);
    if (known && !namedFilesUnchanged(known->named)) {
        m_verdicts.remove(key);
        return nullptr;
    }
    return known;
}

GuardClient::Pending GuardClient::pendingFor(quint64 ticket, const GuardJob &job) const
{
    Pending pending;
    pending.tickets = {ticket};
    pending.file = job.file;
    pending.request = job.request;
    pending.request.id = ticket;
    pending.identity = fileIdentityOf(job.file);
    if (pending.identity)
        pending.key = verdictKey(job, *pending.identity, m_settings.memoryLimitMiB);
    return pending;
}

bool GuardClient::onlySoon(const Pending &pending) const
{
    return std::all_of(pending.tickets.begin(), pending.tickets.end(),
                       [this](quint64 ticket) { return m_soon.contains(ticket); });
}

GuardClient::Pending *GuardClient::readOf(const QString &key)
{
    if (m_current && m_current->key == key)
        return &*m_current;
    for (Pending &pending : m_queue)
        if (pending.key == key)
            return &pending;
    return nullptr;
}

std::deque<GuardClient::Pending>::iterator GuardClient::nextRead()
{
    // Requests first, in turn; then what is judged soon.
    const auto request = std::find_if(m_queue.begin(), m_queue.end(), [this](const Pending &p) { return !onlySoon(p); });
    return request != m_queue.end() ? request : m_queue.begin();
}

void GuardClient::giveWay()
{
    // A guard at idle priority reads no file that somebody waits for, and
    // holds up no request: one that joined its read, or waits behind it,
    // makes it stop.
    if (!m_current || !m_processLowered)
        return;
    if (onlySoon(*m_current) && std::all_of(m_queue.begin(), m_queue.end(), [this](const Pending &p) { return onlySoon(p); }))
        return;
    // A guard cannot be told to stop a read halfway; the file is read again,
    // by a guard at normal priority if somebody waits for it, else once nobody does.
    Pending interrupted = std::move(*m_current);
    interrupted.taken = false;
    interrupted.supported = false;
    m_queue.push_front(std::move(interrupted));
    abandonCurrent();
}

void GuardClient::abandonCurrent()
{
    m_current.reset();
    m_timeLimit.stop();
    m_takeLimit.stop();
    endGuard();
    dispatch();
}

GuardClient::Early GuardClient::awaitCheck(quint64 ticket)
{
    return awaitCheck(ticket, m_timing.checkWaitMs);
}

GuardClient::Early GuardClient::awaitCheck(quint64 ticket, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    // Inside a view's `load` only this request moves on: what the guard says
    // of another, and a guard's end, are taken from the event loop.
    const quint64 outer = std::exchange(m_awaiting, ticket);
    const auto resume = qScopeGuard([this, outer] {
        m_awaiting = outer;
        if (m_awaiting != 0)
            return;
        // Output that came meanwhile raises no signal of its own again.
        for (QProcess *process : {m_process, m_spare})
            if (process && process->bytesAvailable() > 0)
                QMetaObject::invokeMethod(
                    this, [this, alive = QPointer<QProcess>(process)] { if (alive) onOutput(alive); },
                    Qt::QueuedConnection);
    });
    while (true) {
        const bool heldUp = m_process && !takeOutput(m_process, ticket);
        const auto decided = m_decided.constFind(ticket);
        if (decided != m_decided.constEnd())
            return Early{Progress::Decided, *decided};
        const bool reading = m_current && m_current->tickets.contains(ticket);
        if (reading && m_current->supported)
            return Early{Progress::Supported, GuardVerdict()};
        const bool queued = std::any_of(m_queue.begin(), m_queue.end(),
                                        [ticket](const Pending &p) { return p.tickets.contains(ticket); });
        if (heldUp || !m_process || m_process->state() == QProcess::NotRunning || deadline.hasExpired()
            || (!queued && !reading))
            return Early();
        if (m_process->state() == QProcess::Starting)
            m_process->waitForStarted(int(deadline.remainingTime()));
        else
            m_process->waitForReadyRead(int(deadline.remainingTime()));
    }
}

bool GuardClient::deferredWhileWaiting(std::function<void()> step)
{
    if (m_awaiting == 0)
        return false;
    QMetaObject::invokeMethod(this, std::move(step), Qt::QueuedConnection);
    return true;
}

void GuardClient::cancel(quint64 ticket)
{
    m_decided.remove(ticket);
    if (!m_waiters.remove(ticket) && !m_soon.remove(ticket))
        return;
    for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
        if (it->tickets.removeOne(ticket)) {
            if (it->tickets.isEmpty())
                m_queue.erase(it);
            return;
        }
    }
    // A read that another request joined goes on for it.
    if (m_current && m_current->tickets.removeOne(ticket) && m_current->tickets.isEmpty())
        abandonCurrent();
    else
        giveWay();
}

void GuardClient::decide(quint64 ticket, const GuardVerdict &verdict)
{
    // A soon judgement has nobody to tell; what it found is remembered or not.
    if (m_soon.remove(ticket))
        return;
    m_decided.insert(ticket, verdict);
    // From the event loop, so that a view may load, fail or go in its callback
    // while this client is in a consistent state.
    QMetaObject::invokeMethod(
        this,
        [this, ticket] {
            const auto decided = m_decided.find(ticket);
            if (decided == m_decided.end())
                return;
            const GuardVerdict verdict = *decided;
            m_decided.erase(decided);
            const Waiter waiter = m_waiters.take(ticket);
            if (waiter.receiver && waiter.done)
                waiter.done(verdict);
        },
        Qt::QueuedConnection);
}

void GuardClient::startGuard()
{
    // Each read goes to a guard of its priority: a request to one at normal
    // priority, a file judged ahead to one at idle priority, beside a spare at
    // normal priority that a request coming meanwhile takes at once. A guard
    // cannot raise its priority again, so one that read at idle priority ends
    // once no read ahead is left for it.
    if (m_shutDown || !m_settings.enabled)
        return;
    if (!m_current) {
        const auto next = nextRead();
        const bool ahead = next != m_queue.end() && onlySoon(*next);
        if (m_process && m_processLowered != ahead) {
            if (ahead) {
                endSpare();
                m_spare = std::exchange(m_process, nullptr);
                m_spareReady = std::exchange(m_ready, false);
                m_startLimit.stop();
                m_takeLimit.stop();
            } else {
                endGuard();
            }
        }
        if (!m_process && !ahead && m_spare) {
            m_process = std::exchange(m_spare, nullptr);
            m_ready = std::exchange(m_spareReady, false);
            m_replaceAfterRead = false;
            if (!m_ready)
                m_startLimit.start(m_timing.readyDeadlineMs);
        } else if (!m_process && unavailableReason().isEmpty()) {
            m_process = launchGuard(ahead);
            m_processLowered = ahead;
            m_ready = false;
            m_replaceAfterRead = false;
            // A guard at idle priority starts and answers when the machine has
            // time for it, and holds nobody up meanwhile: only the time limit
            // of its read applies, and a request ends it.
            if (!ahead)
                m_startLimit.start(m_timing.readyDeadlineMs);
        }
    }
    keepSpare();
}

QProcess *GuardClient::launchGuard(bool lowered)
{
    auto *process = new QProcess(this);
    process->setProgram(m_settings.program);
    QStringList arguments{QStringLiteral("--parent"), QString::number(QCoreApplication::applicationPid())};
    if (m_settings.memoryLimitMiB > 0)
        arguments << QStringLiteral("--memory-limit-mib") << QString::number(m_settings.memoryLimitMiB);
    if (lowered)
        arguments << QStringLiteral("--idle-priority");
    process->setArguments(arguments);
    // What the library prints while reading is not for the host's terminal.
    process->setStandardErrorFile(QProcess::nullDevice());
#ifndef Q_OS_WIN
    // The host's open files are none of the guard's business.
    process->setChildProcessModifier(&platform::closeInheritedDescriptorsOnExec);
#endif
    connect(process, &QProcess::readyReadStandardOutput, this, [this, process] { onOutput(process); });
    connect(process, &QProcess::finished, this, [this, process](int exitCode, QProcess::ExitStatus status) {
        const auto finished = [this, alive = QPointer<QProcess>(process), exitCode, status] {
            if (alive)
                onFinished(alive, exitCode, status);
        };
        if (!deferredWhileWaiting(finished))
            finished();
    });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        const auto failed = [this, alive = QPointer<QProcess>(process)] {
            if (alive)
                onFailedToStart(alive);
        };
        if (!deferredWhileWaiting(failed))
            failed();
    });
    ++m_starts;
    process->start(QIODevice::ReadWrite);
    return process;
}

void GuardClient::keepSpare()
{
    // Only beside a guard at idle priority: a request takes the spare at once
    // instead of waiting for a fresh guard to start.
    if (!m_process || !m_processLowered || m_shutDown) {
        endSpare();
        return;
    }
    if (!m_spare) {
        m_spareReady = false;
        m_spare = launchGuard(false);
    }
}

void GuardClient::endSpare()
{
    m_spareReady = false;
    endProcess(std::exchange(m_spare, nullptr));
}

void GuardClient::endGuard()
{
    QProcess *process = m_process;
    m_process = nullptr;
    m_ready = false;
    m_processLowered = false;
    m_startLimit.stop();
    m_takeLimit.stop();
    endProcess(process);
}

void GuardClient::dispatch()
{
    startGuard();
    // A guard whose end is not handled yet would be blamed for the next file.
    if (m_current || !m_process || !m_ready || m_process->state() != QProcess::Running || m_queue.empty())
        return;
    const auto next = nextRead();
    m_current = std::move(*next);
    m_queue.erase(next);
    m_current->sent.start();
    ++m_reads;
    m_current->request.timeLimitMs = std::uint32_t(qMax(0, m_settings.timeLimitMs));
    const std::string line = guardprotocol::encode(m_current->request);
    m_process->write(line.data(), qint64(line.size()));
    // Into the pipe now, not when the event loop next runs: the limits count from here.
    m_process->waitForBytesWritten(0);
    if (!m_processLowered)
        m_takeLimit.start(m_timing.takeDeadlineMs);
    m_timeLimit.start(m_settings.timeLimitMs);
}

void GuardClient::drain()
{
    if (m_process && m_process->state() == QProcess::Running)
        m_process->waitForReadyRead(0);
}

void GuardClient::onOutput(QProcess *process)
{
    // While `load` waits, it takes the output itself.
    if (m_awaiting == 0)
        takeOutput(process);
}

bool GuardClient::takeOutput(QProcess *process, quint64 onlyFor)
{
    QByteArray line;
    if (process == m_spare) {
        // A spare says only that it is ready; anything else and it is no use.
        const LineState state = peekLine(*process, &line);
        if (state == LineState::Whole && isReadyLine(line)) {
            process->skip(line.size());
            m_spareReady = true;
        } else if (state != LineState::None) {
            endSpare();
        }
        return true;
    }
    while (process == m_process) {
        const LineState state = peekLine(*process, &line);
        if (state == LineState::None)
            return true;
        const bool waitedFor = m_current && m_current->tickets.contains(onlyFor);
        if (state == LineState::TooLong) {
            if (onlyFor != 0 && !waitedFor)
                return false;
            // Whatever the line said is lost, and with it where the guard is.
            const QString reason = QStringLiteral("the guard program wrote a line longer than %1 bytes")
                                       .arg(guardprotocol::maxLineBytes);
            logOnce(QStringLiteral("Guard program replaced: %1").arg(reason));
            replaceGuard(unavailable(reason));
            return true;
        }
        if (!m_ready) {
            if (!isReadyLine(line)) {
                if (onlyFor != 0)
                    return false;
                guardFailed(QStringLiteral("the guard program wrote %1 instead of its ready line").arg(shortText(line)));
                return true;
            }
            process->skip(line.size());
            m_ready = true;
            m_failures = 0;
            m_startLimit.stop();
            dispatch();
            continue;
        }
        const std::optional<guardprotocol::Answer> answer =
            guardprotocol::decodeAnswer(std::string_view(line.constData(), std::size_t(line.size())));
        // An error without an id answers the one request the guard was given.
        const bool current = answer && m_current
            && (answer->id == m_current->request.id
                || (answer->kind == guardprotocol::Answer::Kind::Error && answer->id == 0));
        if (onlyFor != 0 && !(current && waitedFor))
            return false;
        process->skip(line.size());
        if (!answer) {
            guardFailed(QStringLiteral("the guard program answered %1").arg(shortText(line)));
            return true;
        }
        if (!current) {
            // Of a request given up, or a guard's fault: it changes nothing waiting.
            qDebug().noquote() << "[SolidPane]" << "Guard answer for no waiting request dropped:" << shortText(line);
            continue;
        }
        onAnswer(*answer);
    }
    return true;
}

void GuardClient::onAnswer(const guardprotocol::Answer &answer)
{
    using Kind = guardprotocol::Answer::Kind;
    switch (answer.kind) {
    case Kind::Taken:
        m_current->taken = true;
        m_takeLimit.stop();
        return;
    case Kind::Checked:
        m_current->supported = true;
        return;
    case Kind::Read: {
        GuardVerdict verdict;
        verdict.kind = GuardVerdict::Kind::Read;
        verdict.way = answer.way;
        verdict.named = answer.named;
        finishCurrent(verdict);
        return;
    }
    case Kind::Refused: {
        GuardVerdict verdict;
        switch (answer.cause) {
        case guardprotocol::Answer::Cause::UnsupportedExtension:
            verdict.refusal = LoadRefusal::of(LoadRefusal::Cause::UnsupportedExtension, QFileInfo(m_current->file).suffix());
            break;
        case guardprotocol::Answer::Cause::UnsupportedContent:
            verdict.refusal = LoadRefusal::of(LoadRefusal::Cause::UnsupportedContent);
            break;
        case guardprotocol::Answer::Cause::Library:
            verdict.refusal = LoadRefusal::of(LoadRefusal::Cause::LibraryError, QString::fromStdString(answer.reason));
            break;
        case guardprotocol::Answer::Cause::DrawingMemory:
            verdict.refusal = LoadRefusal::of(LoadRefusal::Cause::DrawingMemoryLimit, QString(), m_settings.memoryLimitMiB);
            m_replaceAfterRead = true;
            break;
        case guardprotocol::Answer::Cause::DrawingTime:
            verdict.refusal = LoadRefusal::of(LoadRefusal::Cause::DrawingTimeLimit, QString(), m_settings.timeLimitMs);
            m_replaceAfterRead = true;
            break;
        case guardprotocol::Answer::Cause::NamedNotAFile:
            verdict.refusal = LoadRefusal::of(LoadRefusal::Cause::NamedNotAFile, QFile::decodeName(answer.reason.c_str()));
            // The guard ends after this answer (its reader was refused an
            // open): nothing more is sent to it.
            endGuard();
            finishCurrent(verdict);
            startGuard();
            return;
        }
        finishCurrent(verdict);
        return;
    }
    case Kind::Error:
        // This side asked wrongly: nothing to remember of the file.
        finishCurrent(unavailable(
            QStringLiteral("the guard program could not take the request: %1").arg(QString::fromStdString(answer.reason))));
        return;
    }
}

void GuardClient::onFailedToStart(QProcess *process)
{
    if (process == m_spare)
        endSpare();
    else if (process == m_process)
        guardFailed(QStringLiteral("the guard program could not start: %1").arg(process->errorString()));
}

void GuardClient::onFinished(QProcess *process, int exitCode, QProcess::ExitStatus status)
{
    // Its last answers may still wait in the buffer; they come before its end.
    if (process == m_process)
        takeOutput(process);
    process->deleteLater();
    if (process == m_spare) {
        m_spare = nullptr;
        m_spareReady = false;
        return;
    }
    if (process != m_process)
        return;
    // A guard may answer and then end (it ends after refusing a file that
    // names an entry that is no file): its last answer counts first.
    if (m_ready && m_current)
        onOutput(process);
    if (process != m_process)
        return;
    if (!m_ready) {
        const QString how = describeGuardExit(status, exitCode, m_settings.memoryLimitMiB);
        if (status == QProcess::NormalExit && exitCode == guardprotocol::limitExitCode)
            guardFailed(QStringLiteral("the guard program could not set its memory limit of %1 MiB")
                            .arg(m_settings.memoryLimitMiB));
        else if (status == QProcess::NormalExit && exitCode == guardprotocol::memoryExitCode)
            guardFailed(QStringLiteral("the memory limit of %1 MiB is too small for the guard program to start")
                            .arg(m_settings.memoryLimitMiB));
        else
            guardFailed(QStringLiteral("the guard program ended before it was ready (%1)").arg(how));
        return;
    }
    m_process = nullptr;
    m_ready = false;
    m_startLimit.stop();
    m_takeLimit.stop();
    if (m_current) {
        GuardVerdict verdict;
        verdict.refusal = refusalOnExit(status, exitCode, m_settings.memoryLimitMiB);
        finishCurrent(verdict);
    }
    startGuard();
}

void GuardClient::onTimeLimit()
{
    drain();
    if (!m_current)
        return;
    GuardVerdict verdict;
    verdict.refusal = LoadRefusal::of(LoadRefusal::Cause::TimeLimit, QString(), m_settings.timeLimitMs);
    replaceGuard(verdict);
}

void GuardClient::replaceGuard(const GuardVerdict &verdict)
{
    endGuard();
    finishCurrent(verdict);
    startGuard();
}

void GuardClient::finishCurrent(GuardVerdict verdict)
{
    if (!m_current)
        return;
    m_timeLimit.stop();
    m_takeLimit.stop();
    const Pending done = std::move(*m_current);
    m_current.reset();
    verdict.identity = done.identity;
    verdict.readMs = done.sent.elapsed();
    // Only what belongs to the file is worth remembering: a time limit, a
    // guard ended from outside or one that could not work say nothing of it.
    if (done.key && (verdict.kind == GuardVerdict::Kind::Read || verdict.refusal.belongsToFile()))
        m_verdicts.insert(*done.key, new GuardVerdict(verdict));
    for (const quint64 ticket : done.tickets)
        decide(ticket, verdict);
    if (m_replaceAfterRead)
        endGuard();
    dispatch();
}

void GuardClient::guardFailed(const QString &reason)
{
    logOnce(QStringLiteral("Guard program failed: %1").arg(reason));
    endGuard();
    endSpare();
    ++m_failures;
    m_failure = reason;
    m_retryAt = QDeadlineTimer(
        qMin(qint64(m_timing.longestRetryPauseMs), qint64(m_timing.firstRetryPauseMs) << qMin(m_failures - 1, 16)));
    m_timeLimit.stop();
    // Nothing waiting can be judged by this guard: each is refused, not read unguarded.
    const GuardVerdict verdict = unavailable(reason);
    if (m_current) {
        for (const quint64 ticket : m_current->tickets)
            decide(ticket, verdict);
        m_current.reset();
    }
    for (const Pending &pending : m_queue)
        for (const quint64 ticket : pending.tickets)
            decide(ticket, verdict);
    m_queue.clear();
}
