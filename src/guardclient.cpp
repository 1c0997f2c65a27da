#include "guardclient.h"

#include "platform/platform.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDebug>
#include <QFileInfo>
#include <QSettings>

#include <csignal>
#include <cmath>

namespace {

// Remembered verdicts; each is a few bytes.
constexpr int verdictCapacity = 4096;
// A guard that ends three times before it is ready will not start.
constexpr int startAttempts = 3;

// A limit from the settings file: a whole number above 0, else the default.
qint64 positiveWhole(const QVariant &value, qint64 fallback)
{
    bool ok = false;
    const double number = value.toString().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(number) || number < 1 || number > 1e9 || number != std::floor(number))
        return fallback;
    return qint64(number);
}

struct SignalName
{
    int number;
    const char *name;
};
const SignalName signalNames[] = {
    {SIGSEGV, "SIGSEGV"}, {SIGABRT, "SIGABRT"}, {SIGFPE, "SIGFPE"}, {SIGILL, "SIGILL"},
#ifndef Q_OS_WIN
    {SIGBUS, "SIGBUS"},   {SIGKILL, "SIGKILL"}, {SIGTERM, "SIGTERM"}, {SIGXCPU, "SIGXCPU"},
#endif
};

} // namespace

bool GuardSettings::operator==(const GuardSettings &other) const
{
    return enabled == other.enabled && program == other.program && memoryLimitMiB == other.memoryLimitMiB
        && timeLimitMs == other.timeLimitMs;
}

namespace guardsettings {

const char *const enabledKey = "guard_enabled";
const char *const memoryLimitKey = "guard_memory_limit_mib";
const char *const timeLimitKey = "guard_time_limit_seconds";

qint64 defaultMemoryLimitMiB()
{
    const std::uint64_t installed = platform::physicalMemory();
    if (installed == 0)
        return 4096;
    return qMax<qint64>(1024, qint64(installed >> 21));
}

QString programIn(const QString &folder)
{
#ifdef Q_OS_WIN
    const QString name = QStringLiteral("solidpane-guard.exe");
#else
    const QString name = QStringLiteral("solidpane-guard");
#endif
    return folder.isEmpty() ? QString() : QDir(folder).filePath(name);
}

GuardSettings read(const QSettings &settings, const QString &program)
{
    GuardSettings result;
    result.program = program;
    const QVariant enabled = settings.value(QLatin1String(enabledKey));
    const QString enabledText = enabled.toString().trimmed().toLower();
    result.enabled = !(enabledText == QLatin1String("false") || enabledText == QLatin1String("0")
                       || enabledText == QLatin1String("off") || enabledText == QLatin1String("no"));
    result.memoryLimitMiB = positiveWhole(settings.value(QLatin1String(memoryLimitKey)), defaultMemoryLimitMiB());
    result.timeLimitMs = int(positiveWhole(settings.value(QLatin1String(timeLimitKey)), defaultTimeLimitSeconds)
                             * 1000);
    return result;
}

} // namespace guardsettings

QString describeGuardExit(QProcess::ExitStatus status, int exitCode, qint64 memoryLimitMiB)
{
    if (status == QProcess::CrashExit) {
#ifdef Q_OS_WIN
        return QStringLiteral("ended by exception 0x%1").arg(quint32(exitCode), 8, 16, QLatin1Char('0'));
#else
        for (const SignalName &known : signalNames)
            if (known.number == exitCode)
                return QStringLiteral("ended by signal %1 (%2)").arg(exitCode).arg(QLatin1String(known.name));
        return QStringLiteral("ended by signal %1").arg(exitCode);
#endif
    }
    if (exitCode == guardprotocol::memoryExitCode)
        return QStringLiteral("memory limit of %1 MiB exceeded").arg(memoryLimitMiB);
    return QStringLiteral("ended with status %1").arg(exitCode);
}

QString verdictKey(const GuardJob &job)
{
    const QFileInfo info(job.file);
    const guardprotocol::Request &r = job.request;
    const auto optional = [](const std::optional<std::string> &value) {
        return value ? QStringLiteral("=") + QString::fromStdString(*value) : QStringLiteral("-");
    };
    return QStringList{info.absoluteFilePath(),
                       QString::number(info.size()),
                       QString::number(info.lastModified().toMSecsSinceEpoch()),
                       job.pathIsAlias ? QStringLiteral("alias") : QStringLiteral("file"),
                       r.alias.empty() ? QStringLiteral("-") : QStringLiteral("fallback"),
                       optional(r.forceReader),
                       optional(r.skipContentCheck),
                       r.stepRetry ? QStringLiteral("step") : QStringLiteral("-")}
        .join(QLatin1Char('\n'));
}

GuardClient *GuardClient::s_instance = nullptr;

GuardClient &GuardClient::instance()
{
    if (!s_instance)
        s_instance = new GuardClient(QCoreApplication::instance());
    return *s_instance;
}

GuardClient::GuardClient(QObject *parent) : QObject(parent), m_verdicts(verdictCapacity)
{
    m_timeLimit.setSingleShot(true);
    connect(&m_timeLimit, &QTimer::timeout, this, &GuardClient::onTimeLimit);
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &GuardClient::shutDown);
    m_startLimit.setSingleShot(true);
    connect(&m_startLimit, &QTimer::timeout, this, [this] {
        if (m_process && !m_ready) {
            endGuard();
            giveUp(QStringLiteral("the guard program did not become ready"));
        }
    });
}

GuardClient::~GuardClient()
{
    shutDown();
    if (s_instance == this)
        s_instance = nullptr;
}

void GuardClient::shutDown()
{
    // Nothing a guard holds is worth waiting for. Every guard, also one ended
    // earlier whose end has not been seen yet, is ended and reaped here, so no
    // process outlives the application.
    m_shutDown = true;
    m_timeLimit.stop();
    m_startLimit.stop();
    m_process = nullptr;
    for (QProcess *process : findChildren<QProcess *>(QString(), Qt::FindDirectChildrenOnly)) {
        process->disconnect(this);
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(1000);
        }
        delete process;
    }
}

void GuardClient::configure(const GuardSettings &settings)
{
    if (settings != m_settings) {
        const bool restart = settings.program != m_settings.program
            || settings.memoryLimitMiB != m_settings.memoryLimitMiB || !settings.enabled;
        m_settings = settings;
        m_verdicts.clear();
        m_failure.clear();
        m_failedStarts = 0;
        if (restart && m_process && !m_current)
            endGuard();
    }
    if (isUsable())
        startGuard();
}

GuardSettings GuardClient::settings() const
{
    return m_settings;
}

QString GuardClient::unusableReason() const
{
    if (m_shutDown)
        return QStringLiteral("the application is quitting");
    if (!m_settings.enabled)
        return QStringLiteral("switched off in the settings (%1)").arg(QLatin1String(guardsettings::enabledKey));
    if (m_settings.program.isEmpty())
        return QStringLiteral("no guard program is known");
    const QFileInfo program(m_settings.program);
    if (!program.isFile() || !program.isExecutable())
        return QStringLiteral("no guard program at %1").arg(m_settings.program);
    return m_failure;
}

bool GuardClient::isUsable()
{
    const QString reason = unusableReason();
    if (reason.isEmpty())
        return true;
    if (reason != m_loggedReason) {
        m_loggedReason = reason;
        qDebug() << "[SolidPane]" << "Reading without the guard:" << reason;
    }
    return false;
}

quint64 GuardClient::request(const GuardJob &job, QObject *receiver, Callback done)
{
    const quint64 ticket = ++m_lastTicket;
    m_waiters.insert(ticket, Waiter{receiver, std::move(done)});
    if (!isUsable()) {
        deliver(ticket, GuardVerdict{});
        return ticket;
    }
    Pending pending{ticket, verdictKey(job), job.request};
    pending.request.id = ticket;
    if (const GuardVerdict *known = m_verdicts.object(pending.key)) {
        GuardVerdict verdict = *known;
        verdict.cached = true;
        deliver(ticket, verdict);
        return ticket;
    }
    m_queue.push_back(std::move(pending));
    startGuard();
    dispatch();
    return ticket;
}

void GuardClient::cancel(quint64 ticket)
{
    if (!m_waiters.remove(ticket))
        return;
    for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
        if (it->ticket == ticket) {
            m_queue.erase(it);
            return;
        }
    }
    if (m_current && m_current->ticket == ticket) {
        // A guard cannot be told to stop a read halfway: it is ended, and a
        // fresh one takes the next request.
        m_current.reset();
        m_timeLimit.stop();
        endGuard();
        startGuard();
    }
}

void GuardClient::deliver(quint64 ticket, const GuardVerdict &verdict)
{
    // From the event loop, so that a view may load, fail or go in its callback
    // while this client is in a consistent state.
    QMetaObject::invokeMethod(
        this,
        [this, ticket, verdict] {
            const Waiter waiter = m_waiters.take(ticket);
            if (waiter.receiver && waiter.done)
                waiter.done(verdict);
        },
        Qt::QueuedConnection);
}

void GuardClient::startGuard()
{
    if (m_process || m_shutDown || !unusableReason().isEmpty())
        return;
    auto *process = new QProcess(this);
    process->setProgram(m_settings.program);
    QStringList arguments{QStringLiteral("--parent"), QString::number(QCoreApplication::applicationPid())};
    if (m_settings.memoryLimitMiB > 0)
        arguments << QStringLiteral("--memory-limit-mib") << QString::number(m_settings.memoryLimitMiB);
    process->setArguments(arguments);
    // What the library prints while reading is not for the host's terminal.
    process->setStandardErrorFile(QProcess::nullDevice());
    connect(process, &QProcess::readyReadStandardOutput, this, [this, process] { onOutput(process); });
    connect(process, &QProcess::finished, this,
            [this, process](int exitCode, QProcess::ExitStatus status) { onFinished(process, exitCode, status); });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            onFailedToStart(process);
    });
    m_process = process;
    m_ready = false;
    ++m_starts;
    m_startLimit.start(qMax(m_settings.timeLimitMs, 10000));
    process->start(QIODevice::ReadWrite);
}

void GuardClient::endGuard()
{
    QProcess *process = m_process;
    m_process = nullptr;
    m_ready = false;
    m_startLimit.stop();
    if (!process)
        return;
    // Its finished signal still comes, and lets the process object go then.
    process->kill();
}

void GuardClient::dispatch()
{
    if (m_current || !m_process || !m_ready || m_queue.empty())
        return;
    m_current = std::move(m_queue.front());
    m_queue.pop_front();
    const std::string line = guardprotocol::encode(m_current->request);
    m_process->write(line.data(), qint64(line.size()));
    m_timeLimit.start(m_settings.timeLimitMs);
}

void GuardClient::onOutput(QProcess *process)
{
    while (process == m_process && process->canReadLine()) {
        const QByteArray line = process->readLine();
        const std::string_view text(line.constData(), std::size_t(line.size()));
        if (!m_ready) {
            if (line.trimmed() == QByteArray(guardprotocol::readyLine.data(), int(guardprotocol::readyLine.size()))) {
                m_ready = true;
                m_failedStarts = 0;
                m_startLimit.stop();
                dispatch();
            }
            continue;
        }
        const std::optional<guardprotocol::Answer> answer = guardprotocol::decodeAnswer(text);
        if (!answer || !m_current || answer->id != m_current->request.id)
            continue;
        GuardVerdict verdict;
        verdict.kind = answer->read ? GuardVerdict::Kind::Read : GuardVerdict::Kind::Refused;
        verdict.way = answer->way;
        if (!answer->read)
            verdict.reason = QStringLiteral("the library could not read it: %1").arg(QString::fromStdString(answer->reason));
        finishCurrent(verdict);
        dispatch();
    }
}

void GuardClient::onFinished(QProcess *process, int exitCode, QProcess::ExitStatus status)
{
    process->deleteLater();
    if (process != m_process)
        return;
    const bool wasReady = m_ready;
    m_process = nullptr;
    m_ready = false;
    m_startLimit.stop();
    const QString how = describeGuardExit(status, exitCode, m_settings.memoryLimitMiB);
    if (!wasReady) {
        if (++m_failedStarts >= startAttempts) {
            giveUp(QStringLiteral("the guard program ended before it was ready (%1)").arg(how));
            return;
        }
    } else if (m_current) {
        GuardVerdict verdict;
        verdict.kind = GuardVerdict::Kind::Refused;
        verdict.reason = how;
        finishCurrent(verdict);
    }
    startGuard();
}

void GuardClient::onFailedToStart(QProcess *process)
{
    const QString error = process->errorString();
    process->deleteLater();
    if (process != m_process)
        return;
    m_process = nullptr;
    m_ready = false;
    giveUp(QStringLiteral("the guard program could not start: %1").arg(error));
}

void GuardClient::onTimeLimit()
{
    if (!m_current)
        return;
    GuardVerdict verdict;
    verdict.kind = GuardVerdict::Kind::Refused;
    verdict.reason = QStringLiteral("time limit of %1 s exceeded").arg(m_settings.timeLimitMs / 1000.0);
    finishCurrent(verdict);
    endGuard();
    startGuard();
}

void GuardClient::finishCurrent(const GuardVerdict &verdict)
{
    if (!m_current)
        return;
    m_timeLimit.stop();
    m_verdicts.insert(m_current->key, new GuardVerdict(verdict));
    const quint64 ticket = m_current->ticket;
    m_current.reset();
    deliver(ticket, verdict);
}

void GuardClient::giveUp(const QString &reason)
{
    m_failure = reason;
    m_timeLimit.stop();
    // Everything waiting is read as without a guard.
    if (m_current) {
        deliver(m_current->ticket, GuardVerdict{});
        m_current.reset();
    }
    for (const Pending &pending : m_queue)
        deliver(pending.ticket, GuardVerdict{});
    m_queue.clear();
    isUsable();
}

qint64 GuardClient::processId() const
{
    return m_process ? m_process->processId() : 0;
}

bool GuardClient::isReading() const
{
    return m_current.has_value();
}

int GuardClient::startCount() const
{
    return m_starts;
}

void GuardClient::forgetVerdicts()
{
    m_verdicts.clear();
}
