#include "tumblerqueue.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

namespace tumblerqueue {

namespace {

const char *const service = "org.freedesktop.thumbnails.Thumbnailer1";
const char *const objectPath = "/org/freedesktop/thumbnails/Thumbnailer1";
const char *const connectionName = "tumblerqueue";

// Collects one request's answers from the daemon's signals.
class Answers : public QObject
{
    Q_OBJECT
public:
    quint32 handle = 0;
    Outcome outcome;

public slots:
    void ready(quint32 from, const QStringList &uris)
    {
        if (from == handle)
            outcome.ready << uris;
    }
    void error(quint32 from, const QStringList &uris, int code, const QString &message)
    {
        if (from == handle)
            for (const QString &uri : uris)
                outcome.errors.insert(uri, QStringLiteral("%1 (code %2)").arg(message).arg(code));
    }
    void finished(quint32 from)
    {
        if (from == handle)
            outcome.finished = true;
    }
};

// No service folders: nothing is started on the bus but what the test starts.
const char busConfig[] = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=%1</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

void end(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished();
    }
}

} // namespace

QString daemonProgram()
{
    QDirIterator libraries(QStringLiteral("/usr/lib"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (libraries.hasNext()) {
        const QString candidate = libraries.next() + QStringLiteral("/tumbler-1/tumblerd");
        if (QFileInfo(candidate).isExecutable())
            return candidate;
    }
    return QString();
}

Session::Session(const QString &busFolder, const QString &socketInside, const QStringList &launcher,
                 const QProcessEnvironment &environment)
{
    const QString socket = QDir(busFolder).filePath(QStringLiteral("bus"));
    const QString config = QDir(busFolder).filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly) || file.write(QString::fromLatin1(busConfig).arg(socket).toUtf8()) < 0) {
        m_failure = QStringLiteral("cannot write %1").arg(config);
        return;
    }
    file.close();
    m_bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork")});
    const QDeadlineTimer busUp(10000);
    while (!QFileInfo::exists(socket) && !busUp.hasExpired() && m_bus.state() != QProcess::NotRunning)
        QThread::msleep(20);
    if (!QFileInfo::exists(socket)) {
        m_failure = QStringLiteral("dbus-daemon did not start: %1").arg(QString::fromLocal8Bit(m_bus.readAllStandardError()));
        return;
    }
    m_address = QStringLiteral("unix:path=") + socket;
    QDBusConnection bus = QDBusConnection::connectToBus(m_address, QLatin1String(connectionName));
    if (!bus.isConnected()) {
        m_failure = QStringLiteral("cannot connect to %1: %2").arg(m_address, bus.lastError().message());
        return;
    }

    QProcessEnvironment inside = environment;
    inside.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + socketInside);
    m_daemon.setProcessEnvironment(inside);
    m_daemon.setProcessChannelMode(QProcess::MergedChannels);
    m_daemon.start(launcher.value(0, daemonProgram()), launcher.isEmpty() ? QStringList()
                                                                          : launcher.mid(1) << daemonProgram());
    const QDeadlineTimer daemonUp(30000);
    while (!bus.interface()->isServiceRegistered(QLatin1String(service)) && !daemonUp.hasExpired()
           && m_daemon.state() != QProcess::NotRunning)
        QThread::msleep(50);
    if (!bus.interface()->isServiceRegistered(QLatin1String(service)))
        m_failure = QStringLiteral("tumblerd did not take its name on the bus: %1").arg(log());
}

Session::~Session()
{
    end(m_daemon);
    QDBusConnection::disconnectFromBus(QLatin1String(connectionName));
    end(m_bus);
}

QString Session::log()
{
    return QString::fromLocal8Bit(m_daemon.readAll());
}

Outcome Session::thumbnail(const QStringList &uris, const QStringList &mimeTypes, int timeoutMs)
{
    Answers answers;
    QDBusConnection bus = QDBusConnection(QString::fromLatin1(connectionName));
    const auto listen = [&](const char *signal, const char *slot) {
        return bus.connect(QLatin1String(service), QLatin1String(objectPath), QLatin1String(service),
                           QLatin1String(signal), &answers, slot);
    };
    if (!listen("Ready", SLOT(ready(quint32, QStringList))) || !listen("Error", SLOT(error(quint32, QStringList, int, QString)))
        || !listen("Finished", SLOT(finished(quint32)))) {
        answers.outcome.failure = QStringLiteral("cannot listen to tumbler's signals");
        return answers.outcome;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(service), QLatin1String(objectPath),
                                                       QLatin1String(service), QStringLiteral("Queue"));
    call << uris << mimeTypes << QStringLiteral("normal") << QStringLiteral("default") << quint32(0);
    const QDBusReply<quint32> handle = bus.call(call);
    if (!handle.isValid()) {
        answers.outcome.failure = handle.error().message();
        return answers.outcome;
    }
    answers.handle = handle.value();
    // Waits without spinning: on one core a busy loop here would take the
    // time the thumbnailers need.
    const QDeadlineTimer deadline(timeoutMs);
    QTimer wake;
    wake.start(100);
    while (!answers.outcome.finished && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return answers.outcome;
}

} // namespace tumblerqueue

#include "tumblerqueue.moc"
