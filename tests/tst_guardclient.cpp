// The host's side of the guard on the real guard program: verdicts and their
// reasons, the verdict cache, a guard killed, cancelled or out of time, the
// limits from the settings file, and the ways a guard cannot be had, which all
// answer "read as without a guard" with one log line.

#include "fixtures.h"
#include "guardclient.h"
#include "guardfixture.h"
#include "malformed.h"
#include "testlog.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>
#include <unistd.h>

using Kind = GuardVerdict::Kind;
Q_DECLARE_METATYPE(QProcess::ExitStatus)

namespace {

int linesContaining(const QString &text)
{
    return int(testlog::linesWith(text).size());
}

GuardSettings realGuard(int timeLimitSeconds = 30, qint64 memoryLimitMiB = 0)
{
    return guardfixture::settingsFor(QStringLiteral(SOLIDPANE_GUARD), timeLimitSeconds, memoryLimitMiB);
}

GuardJob jobFor(const QString &file)
{
    GuardJob job;
    job.file = file;
    job.request.path = QFile::encodeName(file).toStdString();
    return job;
}

// One request and what came of it.
struct Asked
{
    quint64 ticket = 0;
    std::shared_ptr<std::optional<GuardVerdict>> verdict = std::make_shared<std::optional<GuardVerdict>>();
    bool answered() const { return verdict->has_value(); }
    const GuardVerdict &operator*() const { return **verdict; }
};

Asked ask(const QString &file, QObject *receiver = QCoreApplication::instance())
{
    Asked asked;
    auto verdict = asked.verdict;
    asked.ticket = GuardClient::instance().request(jobFor(file), receiver,
                                                   [verdict](const GuardVerdict &answer) { *verdict = answer; });
    return asked;
}

bool waitFor(const Asked &asked, int timeoutMs = 30000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!asked.answered() && !deadline.hasExpired())
        QTest::qWait(10);
    return asked.answered();
}

int openFileCount()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                   .size());
}

// Children of this process that ended and were not waited for.
int zombieChildren()
{
    int zombies = 0;
    const QString self = QString::number(getpid());
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // pid (name) state ppid ...: the name may hold spaces, so read after its ')'.
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1] == self.toLatin1() && fields[0] == "Z")
            ++zombies;
    }
    return zombies;
}

bool processGone(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    return !stat.open(QIODevice::ReadOnly);
}

} // namespace

class TestGuardClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void settingsFromTheFile_data();
    void settingsFromTheFile();
    void exitsAreNamed_data();
    void exitsAreNamed();
    void verdictsAreKeptByFileAndReading();

    void readsAndRemembers();
    void refusalCarriesTheLibrarysReason();
    void requestsAreAnsweredInTurn();
    void guardKilledWhileReadingIsRestarted();
    void cancelledReadDoesNotHoldUpTheNext();
    void timeLimitEndsTheRead();
    void memoryLimitEndsTheRead();
    void goneReceiverGetsNothing();
    void noProcessOrDescriptorIsLeft();

    void withoutAGuardFilesAreReadAsBefore_data();
    void withoutAGuardFilesAreReadAsBefore();

private:

    QTemporaryDir m_dir;
    QString m_cube;
    QString m_hang;
};

void TestGuardClient::initTestCase()
{
    QVERIFY(m_dir.isValid());
    testlog::install();
    const guardfixture::Files files = guardfixture::write(m_dir.path());
    QVERIFY(files.written());
    m_cube = files.cube;
    m_hang = files.hang;
}

void TestGuardClient::init()
{
    testlog::lines.clear();
    GuardClient::instance().configure(realGuard());
    GuardClient::instance().forgetVerdicts();
}

void TestGuardClient::settingsFromTheFile_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<qint64>("memoryMiB"); // -1: the default
    QTest::addColumn<int>("timeMs");

    const int time = guardsettings::defaultTimeLimitSeconds * 1000;
    QTest::newRow("nothing set") << QByteArray() << true << qint64(-1) << time;
    QTest::newRow("switched off") << QByteArray("guard_enabled=false") << false << qint64(-1) << time;
    QTest::newRow("switched off with 0") << QByteArray("guard_enabled=0") << false << qint64(-1) << time;
    QTest::newRow("switched on") << QByteArray("guard_enabled=true") << true << qint64(-1) << time;
    QTest::newRow("limits") << QByteArray("guard_memory_limit_mib=2048\nguard_time_limit_seconds=5") << true
                            << qint64(2048) << 5000;
    QTest::newRow("zero") << QByteArray("guard_memory_limit_mib=0\nguard_time_limit_seconds=0") << true << qint64(-1)
                          << time;
    QTest::newRow("negative") << QByteArray("guard_memory_limit_mib=-5\nguard_time_limit_seconds=-1") << true
                              << qint64(-1) << time;
    QTest::newRow("not numbers") << QByteArray("guard_memory_limit_mib=lots\nguard_time_limit_seconds=nan") << true
                                 << qint64(-1) << time;
    QTest::newRow("fractions") << QByteArray("guard_memory_limit_mib=1.5\nguard_time_limit_seconds=2.5") << true
                               << qint64(-1) << time;
    QTest::newRow("out of range") << QByteArray("guard_memory_limit_mib=1e300\nguard_time_limit_seconds=inf") << true
                                  << qint64(-1) << time;
}

void TestGuardClient::settingsFromTheFile()
{
    QFETCH(QByteArray, ini);
    QFETCH(bool, enabled);
    QFETCH(qint64, memoryMiB);
    QFETCH(int, timeMs);
    const QString path = fixtures::writeBytes(m_dir.filePath(QStringLiteral("%1.ini").arg(QTest::currentDataTag())),
                                              "[General]\n" + ini + "\n");
    const QSettings settings(path, QSettings::IniFormat);
    const GuardSettings read = guardsettings::read(settings, QStringLiteral("/opt/guard"));
    QCOMPARE(read.enabled, enabled);
    QCOMPARE(read.program, QStringLiteral("/opt/guard"));
    QCOMPARE(read.memoryLimitMiB, memoryMiB < 0 ? guardsettings::defaultMemoryLimitMiB() : memoryMiB);
    QCOMPARE(read.timeLimitMs, timeMs);
    QVERIFY(guardsettings::defaultMemoryLimitMiB() >= 1024);
}

void TestGuardClient::exitsAreNamed_data()
{
    QTest::addColumn<QProcess::ExitStatus>("status");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("segmentation fault") << QProcess::CrashExit << int(SIGSEGV) << "ended by signal 11 (SIGSEGV)";
    QTest::newRow("killed") << QProcess::CrashExit << int(SIGKILL) << "ended by signal 9 (SIGKILL)";
    QTest::newRow("aborted") << QProcess::CrashExit << int(SIGABRT) << "ended by signal 6 (SIGABRT)";
    QTest::newRow("unnamed signal") << QProcess::CrashExit << 50 << "ended by signal 50";
    QTest::newRow("memory") << QProcess::NormalExit << int(guardprotocol::memoryExitCode)
                            << "memory limit of 512 MiB exceeded";
    QTest::newRow("other status") << QProcess::NormalExit << 3 << "ended with status 3";
}

void TestGuardClient::exitsAreNamed()
{
    QFETCH(QProcess::ExitStatus, status);
    QFETCH(int, code);
    QFETCH(QString, text);
    QCOMPARE(describeGuardExit(status, code, 512), text);
}

void TestGuardClient::verdictsAreKeptByFileAndReading()
{
    const QString file = fixtures::writeAsciiStlCube(m_dir.filePath("keyed.stl"));
    const GuardJob base = jobFor(file);
    const QString key = verdictKey(base);
    QCOMPARE(verdictKey(jobFor(file)), key);

    QStringList keys{key};
    GuardJob job = base;
    job.request.forceReader = "STEP";
    keys << verdictKey(job);
    job = base;
    job.request.skipContentCheck = "true";
    keys << verdictKey(job);
    job = base;
    job.request.alias = "/tmp/skimo_f3d_00.stl";
    keys << verdictKey(job);
    job = base;
    job.pathIsAlias = true;
    keys << verdictKey(job);
    job = base;
    job.request.stepRetry = true;
    keys << verdictKey(job);
    // The alias's own name changes with each preview: it is not part of the key.
    job = base;
    job.request.alias = "/tmp/skimo_f3d_07.stl";
    QCOMPARE(verdictKey(job), keys[3]);

    // The same file changed in place.
    QFile edit(file);
    QVERIFY(edit.open(QIODevice::Append));
    edit.write("\n");
    edit.close();
    keys << verdictKey(base);
    QFile touch(file);
    QVERIFY(touch.open(QIODevice::ReadWrite));
    QVERIFY(touch.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    touch.close();
    keys << verdictKey(base);

    keys.removeDuplicates();
    QCOMPARE(keys.size(), 8);
}

void TestGuardClient::readsAndRemembers()
{
    GuardClient &guard = GuardClient::instance();
    const Asked first = ask(m_cube);
    QVERIFY(waitFor(first));
    QCOMPARE((*first).kind, Kind::Read);
    QCOMPARE((*first).way, guardprotocol::Way::Direct);
    QVERIFY(!(*first).cached);

    const int starts = guard.startCount();
    const qint64 pid = guard.processId();
    const Asked second = ask(m_cube);
    QVERIFY(waitFor(second));
    QCOMPARE((*second).kind, Kind::Read);
    QVERIFY((*second).cached);
    QCOMPARE(guard.startCount(), starts);
    QCOMPARE(guard.processId(), pid);

    // Changed settings forget what was learnt under the old ones.
    guard.configure(realGuard(29));
    const Asked third = ask(m_cube);
    QVERIFY(waitFor(third));
    QVERIFY(!(*third).cached);
}

void TestGuardClient::refusalCarriesTheLibrarysReason()
{
    const QString garbage = fixtures::writeBytes(m_dir.filePath("garbage.stl"), "no mesh here");
    const Asked asked = ask(garbage);
    QVERIFY(waitFor(asked));
    QCOMPARE((*asked).kind, Kind::Refused);
    QVERIFY2((*asked).reason.startsWith("the library could not read it: "), qPrintable((*asked).reason));
    QVERIFY2((*asked).reason.contains("unsupported content"), qPrintable((*asked).reason));

    const Asked again = ask(garbage);
    QVERIFY(waitFor(again));
    QCOMPARE((*again).kind, Kind::Refused);
    QVERIFY((*again).cached);
    QCOMPARE((*again).reason, (*asked).reason);
}

void TestGuardClient::requestsAreAnsweredInTurn()
{
    const QString garbage = fixtures::writeBytes(m_dir.filePath("turn.stl"), "no mesh");
    const QString points = fixtures::writePlyPointCloud(m_dir.filePath("points.ply"), 100);
    QList<int> order;
    const QStringList files{m_cube, garbage, points};
    QList<Kind> kinds;
    for (int i = 0; i < files.size(); ++i)
        GuardClient::instance().request(jobFor(files[i]), QCoreApplication::instance(), [&order, &kinds, i](const GuardVerdict &verdict) {
            order << i;
            kinds << verdict.kind;
        });
    QTRY_COMPARE_WITH_TIMEOUT(order.size(), 3, 30000);
    QCOMPARE(order, QList<int>({0, 1, 2}));
    QCOMPARE(kinds, QList<Kind>({Kind::Read, Kind::Refused, Kind::Read}));
}

void TestGuardClient::guardKilledWhileReadingIsRestarted()
{
    GuardClient &guard = GuardClient::instance();
    const int starts = guard.startCount();
    const Asked hung = ask(m_hang);
    QTRY_VERIFY_WITH_TIMEOUT(guard.isReading(), 10000);
    QTest::qWait(100);
    QVERIFY(!hung.answered());
    QCOMPARE(::kill(pid_t(guard.processId()), SIGKILL), 0);

    QVERIFY(waitFor(hung, 10000));
    QCOMPARE((*hung).kind, Kind::Refused);
    QCOMPARE((*hung).reason, QStringLiteral("ended by signal 9 (SIGKILL)"));

    const Asked next = ask(m_cube);
    QVERIFY(waitFor(next));
    QCOMPARE((*next).kind, Kind::Read);
    QCOMPARE(guard.startCount(), starts + 1);
}

void TestGuardClient::cancelledReadDoesNotHoldUpTheNext()
{
    GuardClient &guard = GuardClient::instance();
    const Asked hung = ask(m_hang);
    QTRY_VERIFY_WITH_TIMEOUT(guard.isReading(), 10000);
    QTest::qWait(100);
    const qint64 busy = guard.processId();
    guard.cancel(hung.ticket);

    // Answered long before the 30 s the hung read could still take.
    const Asked next = ask(m_cube);
    QVERIFY(waitFor(next, 10000));
    QCOMPARE((*next).kind, Kind::Read);
    QVERIFY(guard.processId() != busy);
    QTRY_VERIFY_WITH_TIMEOUT(processGone(busy), 5000);
    QTest::qWait(100);
    QVERIFY(!hung.answered());
}

void TestGuardClient::timeLimitEndsTheRead()
{
    GuardClient::instance().configure(realGuard(1));
    const Asked hung = ask(m_hang);
    QVERIFY(waitFor(hung, 15000));
    QCOMPARE((*hung).kind, Kind::Refused);
    QCOMPARE((*hung).reason, QStringLiteral("time limit of 1 s exceeded"));
    const Asked next = ask(m_cube);
    QVERIFY(waitFor(next));
    QCOMPARE((*next).kind, Kind::Read);
}

void TestGuardClient::memoryLimitEndsTheRead()
{
    GuardClient::instance().configure(realGuard(30, 1024));
    const QString off = malformed::writeOverclaimingOff(m_dir.filePath("huge.off"), 100000000000LL);
    const Asked huge = ask(off);
    QVERIFY(waitFor(huge));
    QCOMPARE((*huge).kind, Kind::Refused);
    QCOMPARE((*huge).reason, QStringLiteral("memory limit of 1024 MiB exceeded"));
    const Asked next = ask(m_cube);
    QVERIFY(waitFor(next));
    QCOMPARE((*next).kind, Kind::Read);
}

void TestGuardClient::goneReceiverGetsNothing()
{
    auto receiver = std::make_unique<QObject>();
    const Asked asked = ask(m_cube, receiver.get());
    receiver.reset();
    const Asked after = ask(m_cube);
    QVERIFY(waitFor(after));
    QTest::qWait(50);
    QVERIFY(!asked.answered());
}

void TestGuardClient::noProcessOrDescriptorIsLeft()
{
    GuardClient &guard = GuardClient::instance();
    QVERIFY(waitFor(ask(m_cube)));
    const int files = openFileCount();
    for (int i = 0; i < 5; ++i) {
        // A cancelled read, a killed guard and a read each time.
        const Asked hung = ask(m_hang);
        QTRY_VERIFY_WITH_TIMEOUT(guard.isReading(), 10000);
        guard.cancel(hung.ticket);
        const Asked killed = ask(m_hang);
        QTRY_VERIFY_WITH_TIMEOUT(guard.isReading(), 10000);
        ::kill(pid_t(guard.processId()), SIGKILL);
        QVERIFY(waitFor(killed, 10000));
        guard.forgetVerdicts();
        QVERIFY(waitFor(ask(m_cube)));
    }
    QTRY_COMPARE_WITH_TIMEOUT(zombieChildren(), 0, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(openFileCount(), files, 5000);
}

void TestGuardClient::withoutAGuardFilesAreReadAsBefore_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("line");

    const QString missing = m_dir.filePath("no-such-guard");
    QTest::newRow("switched off") << QString(SOLIDPANE_GUARD) << false
                                  << "Reading without the guard: \"switched off in the settings (guard_enabled)\"";
    QTest::newRow("missing") << missing << true
                             << QStringLiteral("Reading without the guard: \"no guard program at %1\"").arg(missing);
    const QString notAProgram = guardfixture::writeProgram(m_dir.filePath("not-a-program"), "\x7f" "ELF but not really");
    QTest::newRow("cannot start") << notAProgram << true
                                  << "Reading without the guard: \"the guard program could not start:";
    const QString quitter = guardfixture::writeProgram(m_dir.filePath("quits.sh"), "#!/bin/sh\nexit 4\n");
    QTest::newRow("ends before it is ready")
        << quitter << true
        << "Reading without the guard: \"the guard program ended before it was ready (ended with status 4)\"";
    const QString silent = guardfixture::writeProgram(m_dir.filePath("silent.sh"), "#!/bin/sh\nexec sleep 30\n");
    QTest::newRow("never ready") << silent << true
                                 << "Reading without the guard: \"the guard program did not become ready\"";
}

void TestGuardClient::withoutAGuardFilesAreReadAsBefore()
{
    QFETCH(QString, program);
    QFETCH(bool, enabled);
    QFETCH(QString, line);

    GuardSettings settings = realGuard(1);
    settings.program = program;
    settings.enabled = enabled;
    GuardClient::instance().configure(settings);
    const Asked first = ask(m_cube);
    const Asked second = ask(m_cube);
    QVERIFY(waitFor(first, 20000));
    QVERIFY(waitFor(second, 20000));
    QCOMPARE((*first).kind, Kind::Unavailable);
    QCOMPARE((*second).kind, Kind::Unavailable);
    QVERIFY(!GuardClient::instance().isUsable());
    QCOMPARE(linesContaining(line), 1);
    QCOMPARE(linesContaining("Reading without the guard"), 1);

    // Back to a guard that works.
    GuardClient::instance().configure(realGuard());
    const Asked again = ask(m_cube);
    QVERIFY(waitFor(again));
    QCOMPARE((*again).kind, Kind::Read);
}

QTEST_GUILESS_MAIN(TestGuardClient)
#include "tst_guardclient.moc"
