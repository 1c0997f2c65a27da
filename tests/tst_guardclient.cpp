// The host's side of the guard on the real guard program: verdicts and their
// reasons, what is remembered and by what, the check that comes before a
// read, guards that cannot be used (all refuse, and are tried again), a
// guard killed, stopped, cancelled or out of time, the protocol at its edges
// (split, stale, malformed and overlong lines), the wait inside a view's load,
// files judged soon (at idle priority in a guard of their own, giving way to
// requests, never read for one at that priority), the limits from the settings
// file, and the GUI thread blocked while the guard works. The deadlines are
// short ones, so that the waits for them take little time.

#include "fixtures.h"
#include "guardclient.h"
#include "guardfixture.h"
#include "malformed.h"
#include "testlog.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

using Kind = GuardVerdict::Kind;
using Cause = LoadRefusal::Cause;
Q_DECLARE_METATYPE(QProcess::ExitStatus)
Q_DECLARE_METATYPE(LoadRefusal::Cause)

namespace {

// Deadlines far shorter than the product's, still long for a guard that works
// (one built with the sanitizers starts and answers slower).
const GuardTiming shortTiming = [] {
    GuardTiming timing;
#ifdef SOLIDPANE_SANITIZED
    timing.readyDeadlineMs = 5000;
    timing.takeDeadlineMs = 3000;
#else
    timing.readyDeadlineMs = 1500;
    timing.takeDeadlineMs = 1000;
#endif
    timing.firstRetryPauseMs = 100;
    timing.longestRetryPauseMs = 1000;
    return timing;
}();
// A time limit that a read which never ends reaches soon.
constexpr int shortTimeLimitMs = 1000;

GuardSettings realGuard(int timeLimitMs = 30000, qint64 memoryLimitMiB = 0)
{
    GuardSettings settings = guardfixture::settingsFor(QStringLiteral(SOLIDPANE_GUARD), 30, memoryLimitMiB);
    settings.timeLimitMs = timeLimitMs;
    return settings;
}

GuardJob jobFor(const QString &file, bool check = false)
{
    GuardJob job;
    job.file = file;
    job.request.path = QFile::encodeName(file).toStdString();
    job.request.check = check;
    return job;
}

// One request and what came of it.
struct Asked
{
    quint64 ticket = 0;
    std::shared_ptr<std::optional<GuardVerdict>> verdict = std::make_shared<std::optional<GuardVerdict>>();
    bool answered() const { return verdict->has_value(); }
    const GuardVerdict &operator*() const { return **verdict; }
    const GuardVerdict *operator->() const { return &**verdict; }
};

Asked ask(const GuardJob &job, QObject *receiver = QCoreApplication::instance())
{
    Asked asked;
    auto verdict = asked.verdict;
    asked.ticket = guardfixture::client().request(job, receiver,
                                                   [verdict](const GuardVerdict &answer) { *verdict = answer; });
    return asked;
}

Asked ask(const QString &file, QObject *receiver = QCoreApplication::instance())
{
    return ask(jobFor(file), receiver);
}

bool waitFor(const Asked &asked, int timeoutMs = 30000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!asked.answered() && !deadline.hasExpired())
        QTest::qWait(10);
    return asked.answered();
}

// The refusal's log text, for failure messages.
const char *why(const Asked &asked)
{
    static QByteArray text;
    text = asked.answered() ? asked->refusal.logText().toUtf8() : QByteArray("no answer");
    return text.constData();
}

QStringList openFiles(qint64 pid)
{
    QStringList targets;
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString &fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        targets << QFile::symLinkTarget(fds.filePath(fd));
    return targets;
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

// The data limit of a process in MiB, from /proc/PID/limits; -1 when unknown.
qint64 heldDataLimitMiB(qint64 pid)
{
    QFile limits(QStringLiteral("/proc/%1/limits").arg(pid));
    if (!limits.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : limits.readAll().split('\n'))
        if (line.startsWith("Max data size")) {
            bool ok = false;
            const qint64 bytes = line.simplified().split(' ').value(3).toLongLong(&ok);
            return ok ? bytes >> 20 : -1;
        }
    return -1;
}

// The memory limit a guard was started with and, outside the sanitizer's
// build (where the limit counts from the data size after start), the data
// limit it holds, in MiB; -1 when they differ or are unknown.
qint64 dataLimitMiB(qint64 pid)
{
    QFile command(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!command.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> arguments = command.readAll().split('\0');
    const int at = arguments.indexOf("--memory-limit-mib");
    const qint64 given = at >= 0 ? arguments.value(at + 1).toLongLong() : -1;
#ifdef SOLIDPANE_SANITIZED
    return given;
#else
    return given == heldDataLimitMiB(pid) ? given : -1;
#endif
}

// How a read is made to end, for the table of what is remembered.
enum class Ending { Reads, LibraryRefuses, ReaderCrashes, MemoryLimit, TimeLimit, KilledFromOutside, StoppedFromOutside };

} // namespace
Q_DECLARE_METATYPE(Ending)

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
    void verdictKeysSeeWhatAUserCannotSetBack();

    void readsAndRemembers();
    void refusalCarriesTheLibrarysReason();
    void checkComesBeforeTheRead_data();
    void checkComesBeforeTheRead();
    void requestsAreAnsweredInTurn();
    void onlyWhatBelongsToTheFileIsRemembered_data();
    void onlyWhatBelongsToTheFileIsRemembered();
    void restoredTimesDoNotFoolTheMemory();
    void cancelledReadDoesNotHoldUpTheNext();
    void goneReceiverGetsNothing();
    void protocolEdges_data();
    void protocolEdges();
    void waitInLoadTakesOnlyItsOwnAnswers();

    void soonVerdictAnswersTheLaterRequest_data();
    void soonVerdictAnswersTheLaterRequest();
    void notWorthAReadIsNotSent_data();
    void notWorthAReadIsNotSent();
    void soonReadRunsAtIdlePriority();
    void requestDoesNotWaitForASoonRead();
    void requestTakesOverTheSoonReadOfItsFile();
    void goneOwnerEndsItsSoonRead();
    void idleGuardWithoutTimeIsNotBlamed();

    void brokenGuardsRefuseAndAreTriedAgain_data();
    void brokenGuardsRefuseAndAreTriedAgain();
    void switchedOffReadsAsBefore();
    void blockedGuiThreadIsNotCounted();
    void limitsReachTheGuard();

    void noProcessOrDescriptorIsLeft();
    void hostDescriptorsStayInTheHost();

private:
    QTemporaryDir m_dir;
    QString m_cube;
    QString m_hang;
    guardfixture::SameSizePly m_ply;
};

void TestGuardClient::initTestCase()
{
    QVERIFY(m_dir.isValid());
    testlog::install();
    guardfixture::client().setTiming(shortTiming);
    const guardfixture::Files files = guardfixture::write(m_dir.path());
    QVERIFY(files.written());
    m_cube = files.cube;
    m_hang = files.hang;
    m_ply = guardfixture::sameSizePly(m_dir.path());
    QVERIFY(!m_ply.good.isEmpty());
    QCOMPARE(m_ply.good.size(), m_ply.crash.size());
}

void TestGuardClient::init()
{
    testlog::lines.clear();
    guardfixture::client().configure(realGuard());
    GuardClientTestAccess::forgetVerdicts();
}

void TestGuardClient::settingsFromTheFile_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<qint64>("memoryMiB"); // -1: the default, -2: the installed memory
    QTest::addColumn<int>("timeMs");
    QTest::addColumn<int>("adjusted"); // lines saying a value was brought into range

    const int time = guardsettings::defaultTimeLimitSeconds * 1000;
    const int longest = guardsettings::maximumTimeLimitSeconds * 1000;
    const qint64 smallest = guardsettings::minimumMemoryLimitMiB;
    QTest::newRow("nothing set") << QByteArray() << true << qint64(-1) << time << 0;
    QTest::newRow("switched off") << QByteArray("guard_enabled=false") << false << qint64(-1) << time << 0;
    QTest::newRow("switched off with 0") << QByteArray("guard_enabled=0") << false << qint64(-1) << time << 0;
    QTest::newRow("switched on") << QByteArray("guard_enabled=true") << true << qint64(-1) << time << 0;
    QTest::newRow("limits") << QByteArray("guard_memory_limit_mib=2048\nguard_time_limit_seconds=5") << true
                            << qint64(2048) << 5000 << 0;
    QTest::newRow("zero") << QByteArray("guard_memory_limit_mib=0\nguard_time_limit_seconds=0") << true << qint64(-1)
                          << time << 0;
    QTest::newRow("negative") << QByteArray("guard_memory_limit_mib=-5\nguard_time_limit_seconds=-1") << true
                              << qint64(-1) << time << 0;
    QTest::newRow("not numbers") << QByteArray("guard_memory_limit_mib=lots\nguard_time_limit_seconds=nan") << true
                                 << qint64(-1) << time << 0;
    QTest::newRow("fractions") << QByteArray("guard_memory_limit_mib=1.5\nguard_time_limit_seconds=2.5") << true
                               << qint64(-1) << time << 0;
    // A millisecond timer of 4294968 s wrapped to 0.7 s; from 2147484 s on it was negative.
    QTest::newRow("time limit past the timer's range") << QByteArray("guard_time_limit_seconds=4294968") << true
                                                       << qint64(-1) << longest << 1;
    QTest::newRow("time limit where the timer turned negative") << QByteArray("guard_time_limit_seconds=2147484")
                                                                << true << qint64(-1) << longest << 1;
    QTest::newRow("the longest time limit") << QByteArray("guard_time_limit_seconds=3600") << true << qint64(-1)
                                            << longest << 0;
    QTest::newRow("memory limit too small for the guard to start") << QByteArray("guard_memory_limit_mib=10")
                                                                   << true << smallest << time << 1;
    QTest::newRow("memory limit above the installed memory") << QByteArray("guard_memory_limit_mib=999999999")
                                                             << true << qint64(-2) << time << 1;
    QTest::newRow("out of range") << QByteArray("guard_memory_limit_mib=1e300\nguard_time_limit_seconds=inf") << true
                                  << qint64(-2) << time << 1;
}

void TestGuardClient::settingsFromTheFile()
{
    QFETCH(QByteArray, ini);
    QFETCH(bool, enabled);
    QFETCH(qint64, memoryMiB);
    QFETCH(int, timeMs);
    QFETCH(int, adjusted);
    const QString path = fixtures::writeBytes(m_dir.filePath(QStringLiteral("%1.ini").arg(QTest::currentDataTag())),
                                              "[General]\n" + ini + "\n");
    const QSettings settings(path, QSettings::IniFormat);
    const GuardSettings read = guardsettings::read(settings, QStringLiteral("/opt/guard"));
    QCOMPARE(read.enabled, enabled);
    QCOMPARE(read.program, QStringLiteral("/opt/guard"));
    const qint64 expectedMiB = memoryMiB == -1   ? guardsettings::defaultMemoryLimitMiB()
                               : memoryMiB == -2 ? guardsettings::maximumMemoryLimitMiB()
                                                 : memoryMiB;
    QCOMPARE(read.memoryLimitMiB, expectedMiB);
    QCOMPARE(read.timeLimitMs, timeMs);
    QCOMPARE(read.adjusted.size(), adjusted);
    for (const QString &line : read.adjusted)
        QVERIFY2(line.startsWith("Setting guard_") && line.contains(" is out of range, using "), qPrintable(line));
    QVERIFY(guardsettings::defaultMemoryLimitMiB() >= 1024);

    // Each adjustment is logged once, however many viewers read the file.
    GuardSettings twice = read;
    twice.program = QStringLiteral(SOLIDPANE_GUARD);
    twice.enabled = true;
    guardfixture::client().configure(twice);
    guardfixture::client().configure(twice);
    for (const QString &line : read.adjusted)
        QCOMPARE(testlog::linesWith(line).size(), 1);
}

void TestGuardClient::exitsAreNamed_data()
{
    QTest::addColumn<QProcess::ExitStatus>("status");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::addColumn<LoadRefusal::Cause>("cause");
    QTest::newRow("segmentation fault") << QProcess::CrashExit << int(SIGSEGV) << "ended by signal 11 (SIGSEGV)"
                                        << Cause::ReaderCrashed;
    QTest::newRow("bus error") << QProcess::CrashExit << int(SIGBUS) << "ended by signal 7 (SIGBUS)"
                               << Cause::ReaderCrashed;
    QTest::newRow("aborted") << QProcess::CrashExit << int(SIGABRT) << "ended by signal 6 (SIGABRT)"
                             << Cause::ReaderCrashed;
    // Sent from outside (the user, a session's end, the kernel out of memory): not the file's doing.
    QTest::newRow("killed") << QProcess::CrashExit << int(SIGKILL) << "ended by signal 9 (SIGKILL)"
                            << Cause::GuardUnavailable;
    QTest::newRow("terminated") << QProcess::CrashExit << int(SIGTERM) << "ended by signal 15 (SIGTERM)"
                                << Cause::GuardUnavailable;
    QTest::newRow("unnamed signal") << QProcess::CrashExit << 50 << "ended by signal 50" << Cause::GuardUnavailable;
    QTest::newRow("memory") << QProcess::NormalExit << int(guardprotocol::memoryExitCode)
                            << "memory limit of 512 MiB exceeded" << Cause::MemoryLimit;
    QTest::newRow("other status") << QProcess::NormalExit << 3 << "ended with status 3" << Cause::ReaderCrashed;
}

void TestGuardClient::exitsAreNamed()
{
    QFETCH(QProcess::ExitStatus, status);
    QFETCH(int, code);
    QFETCH(QString, text);
    QFETCH(LoadRefusal::Cause, cause);
    QCOMPARE(describeGuardExit(status, code, 512), text);
    const LoadRefusal refusal = refusalOnExit(status, code, 512);
    QCOMPARE(refusal.cause, cause);
    QVERIFY2(refusal.logText().contains(text), qPrintable(refusal.logText()));
    QCOMPARE(refusal.belongsToFile(), cause != Cause::GuardUnavailable);
}

void TestGuardClient::verdictKeysSeeWhatAUserCannotSetBack()
{
    const QString file = m_dir.filePath("keyed.ply");
    QVERIFY(!fixtures::writeBytes(file, m_ply.good).isEmpty());
    const GuardJob base = jobFor(file);
    const std::optional<platform::FileIdentity> identity = fileIdentityOf(file);
    QVERIFY(identity);
    const QString key = verdictKey(base, *identity, 1024);
    QCOMPARE(verdictKey(jobFor(file), *fileIdentityOf(file), 1024), key);

    QStringList keys{key};
    const auto withJob = [&](const std::function<void(GuardJob &)> &change) {
        GuardJob job = base;
        change(job);
        keys << verdictKey(job, *identity, 1024);
    };
    withJob([](GuardJob &job) { job.request.forceReader = "STEP"; });
    withJob([](GuardJob &job) { job.request.skipContentCheck = "true"; });
    withJob([](GuardJob &job) { job.request.alias = "/tmp/skimo_f3d_00.ply"; });
    withJob([](GuardJob &job) { job.pathIsAlias = true; });
    withJob([](GuardJob &job) { job.request.stepRetry = true; });
    keys << verdictKey(base, *identity, 2048);
    // The alias's own name changes with each preview, and whether a check
    // comes first changes no verdict: neither is part of the key.
    GuardJob job = base;
    job.request.alias = "/tmp/skimo_f3d_07.ply";
    QCOMPARE(verdictKey(job, *identity, 1024), keys[3]);
    job = base;
    job.request.check = true;
    QCOMPARE(verdictKey(job, *identity, 1024), key);

    // Other content of the same size with the times set back: only the change time tells.
    QTest::qWait(20);
    QVERIFY(guardfixture::overwriteKeepingTimes(file, m_ply.crash));
    const std::optional<platform::FileIdentity> after = fileIdentityOf(file);
    QVERIFY(after);
    QCOMPARE(after->size, identity->size);
    QCOMPARE(after->modified, identity->modified);
    keys << verdictKey(base, *after, 1024);

    keys.removeDuplicates();
    QCOMPARE(keys.size(), 8);
}

void TestGuardClient::readsAndRemembers()
{
    const Asked first = ask(m_cube);
    QVERIFY(waitFor(first));
    QCOMPARE(first->kind, Kind::Read);
    QCOMPARE(first->way, guardprotocol::Way::Direct);
    QVERIFY(!first->remembered);
    QVERIFY(first->identity && *first->identity == *fileIdentityOf(m_cube));

    const int starts = GuardClientTestAccess::startCount();
    const qint64 pid = GuardClientTestAccess::processId();
    const Asked second = ask(m_cube);
    QVERIFY(waitFor(second));
    QCOMPARE(second->kind, Kind::Read);
    QVERIFY(second->remembered);
    QCOMPARE(GuardClientTestAccess::startCount(), starts);
    QCOMPARE(GuardClientTestAccess::processId(), pid);

    // A new time limit changes no verdict; a new memory limit asks again.
    guardfixture::client().configure(realGuard(29000));
    const Asked third = ask(m_cube);
    QVERIFY(waitFor(third));
    QVERIFY(third->remembered);
    guardfixture::client().configure(realGuard(29000, 2048));
    const Asked fourth = ask(m_cube);
    QVERIFY(waitFor(fourth));
    QVERIFY(!fourth->remembered);
}

void TestGuardClient::refusalCarriesTheLibrarysReason()
{
    const QString garbage = fixtures::writeBytes(m_dir.filePath("garbage.stl"), "no mesh here");
    const Asked asked = ask(garbage);
    QVERIFY(waitFor(asked));
    QCOMPARE(asked->kind, Kind::Refused);
    QCOMPARE(asked->refusal.cause, Cause::LibraryError);
    QVERIFY2(asked->refusal.logText().startsWith("the library could not read it: "), why(asked));
    QVERIFY2(asked->refusal.detail.contains("unsupported content"), why(asked));

    const Asked again = ask(garbage);
    QVERIFY(waitFor(again));
    QCOMPARE(again->kind, Kind::Refused);
    QVERIFY(again->remembered);
    QCOMPARE(again->refusal.logText(), asked->refusal.logText());
}

void TestGuardClient::checkComesBeforeTheRead_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("supported");
    QTest::addColumn<LoadRefusal::Cause>("cause");
    QTest::newRow("a mesh") << m_cube << true << Cause::None;
    QTest::newRow("zeros under a mesh's name")
        << fixtures::writeBytes(m_dir.filePath("zeros.stl"), QByteArray(256 * 1024, '\0')) << false
        << Cause::UnsupportedContent;
    QTest::newRow("a suffix no reader takes") << fixtures::writeBytes(m_dir.filePath("scene.usdz"), "PK\3\4") << false
                                              << Cause::UnsupportedExtension;
}

void TestGuardClient::checkComesBeforeTheRead()
{
    QFETCH(QString, file);
    QFETCH(bool, supported);
    QFETCH(LoadRefusal::Cause, cause);
    // A guard that is up: its start is not what is waited for here.
    QVERIFY(waitFor(ask(m_cube)));
    GuardClientTestAccess::forgetVerdicts();

    const Asked asked = ask(jobFor(file, true));
    const GuardClient::Early early = guardfixture::client().awaitCheck(asked.ticket, 10000);
    if (supported) {
        QVERIFY(early.progress != GuardClient::Progress::Waiting);
        QVERIFY(waitFor(asked));
        QCOMPARE(asked->kind, Kind::Read);
    } else {
        QCOMPARE(early.progress, GuardClient::Progress::Decided);
        QCOMPARE(early.verdict.kind, Kind::Refused);
        QCOMPARE(early.verdict.refusal.cause, cause);
        if (cause == Cause::UnsupportedExtension)
            QCOMPARE(early.verdict.refusal.detail, QStringLiteral("usdz"));
        // The callback still comes, with the same verdict.
        QVERIFY(waitFor(asked));
        QCOMPARE(asked->refusal.cause, cause);
    }
}

void TestGuardClient::requestsAreAnsweredInTurn()
{
    const QString garbage = fixtures::writeBytes(m_dir.filePath("turn.stl"), "no mesh");
    const QString points = fixtures::writePlyPointCloud(m_dir.filePath("points.ply"), 100);
    QList<int> order;
    const QStringList files{m_cube, garbage, points};
    QList<Kind> kinds;
    for (int i = 0; i < files.size(); ++i)
        guardfixture::client().request(jobFor(files[i]), QCoreApplication::instance(),
                                        [&order, &kinds, i](const GuardVerdict &verdict) {
                                            order << i;
                                            kinds << verdict.kind;
                                        });
    QTRY_COMPARE_WITH_TIMEOUT(order.size(), 3, 30000);
    QCOMPARE(order, QList<int>({0, 1, 2}));
    QCOMPARE(kinds, QList<Kind>({Kind::Read, Kind::Refused, Kind::Read}));
}

void TestGuardClient::onlyWhatBelongsToTheFileIsRemembered_data()
{
    QTest::addColumn<Ending>("ending");
    QTest::addColumn<LoadRefusal::Cause>("cause"); // None: read
    QTest::addColumn<bool>("remembered");
    QTest::newRow("read") << Ending::Reads << Cause::None << true;
    QTest::newRow("the library refuses") << Ending::LibraryRefuses << Cause::LibraryError << true;
    QTest::newRow("the reader crashes") << Ending::ReaderCrashes << Cause::ReaderCrashed << true;
    QTest::newRow("the memory limit") << Ending::MemoryLimit << Cause::MemoryLimit << true;
    QTest::newRow("the time limit") << Ending::TimeLimit << Cause::TimeLimit << false;
    QTest::newRow("killed from outside") << Ending::KilledFromOutside << Cause::GuardUnavailable << false;
    QTest::newRow("stopped from outside") << Ending::StoppedFromOutside << Cause::TimeLimit << false;
}

void TestGuardClient::onlyWhatBelongsToTheFileIsRemembered()
{
    QFETCH(Ending, ending);
    QFETCH(LoadRefusal::Cause, cause);
    QFETCH(bool, remembered);
#ifdef SOLIDPANE_SANITIZED
    if (ending == Ending::ReaderCrashes)
        QSKIP("AddressSanitizer reports the reader's fault and ends the guard with its own status");
#endif
    QString file = m_cube;
    switch (ending) {
    case Ending::Reads:
        break;
    case Ending::LibraryRefuses:
        file = fixtures::writeBytes(m_dir.filePath("refused.stl"), "no mesh here");
        break;
    case Ending::ReaderCrashes:
        file = fixtures::writeBytes(m_dir.filePath("crash.ply"), m_ply.crash);
        break;
    case Ending::MemoryLimit:
        guardfixture::client().configure(realGuard(30000, 1024));
        file = malformed::writeOverclaimingOff(m_dir.filePath("huge.off"), 100000000000LL);
        break;
    case Ending::TimeLimit:
    case Ending::StoppedFromOutside:
        guardfixture::client().configure(realGuard(shortTimeLimitMs));
        file = m_hang;
        break;
    case Ending::KilledFromOutside:
        file = m_hang;
        break;
    }

    const Asked first = ask(file);
    if (ending == Ending::KilledFromOutside || ending == Ending::StoppedFromOutside) {
        QTRY_VERIFY_WITH_TIMEOUT(GuardClientTestAccess::isReading(), 10000);
        QTest::qWait(200);
        QCOMPARE(::kill(pid_t(GuardClientTestAccess::processId()), ending == Ending::KilledFromOutside ? SIGKILL : SIGSTOP),
                 0);
    }
    QVERIFY(waitFor(first, 40000));
    QCOMPARE(first->refusal.cause, cause);
    QCOMPARE(first->kind, cause == Cause::None ? Kind::Read : Kind::Refused);
    QVERIFY(!first->remembered);

    // Asked again: either remembered at once, or read anew.
    const Asked second = ask(file);
    if (remembered) {
        QVERIFY(waitFor(second, 5000));
        QVERIFY(second->remembered);
        QCOMPARE(second->refusal.cause, cause);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(GuardClientTestAccess::isReading(), 10000);
        QVERIFY(!second.answered());
        guardfixture::client().cancel(second.ticket);
    }
}

void TestGuardClient::restoredTimesDoNotFoolTheMemory()
{
#ifdef SOLIDPANE_SANITIZED
    QSKIP("AddressSanitizer reports the reader's fault and ends the guard with its own status");
#endif
    // A good file read, then overwritten in place by one that crashes its
    // reader, of the same size and with its times set back.
    const QString file = fixtures::writeBytes(m_dir.filePath("swapped.ply"), m_ply.good);
    const Asked good = ask(file);
    QVERIFY(waitFor(good));
    QCOMPARE(good->kind, Kind::Read);
    QTest::qWait(20);
    QVERIFY(guardfixture::overwriteKeepingTimes(file, m_ply.crash));

    const Asked swapped = ask(file);
    QVERIFY(waitFor(swapped));
    QVERIFY(!swapped->remembered);
    QCOMPARE(swapped->kind, Kind::Refused);
    QCOMPARE(swapped->refusal.cause, Cause::ReaderCrashed);
}

void TestGuardClient::cancelledReadDoesNotHoldUpTheNext()
{
    const Asked hung = ask(m_hang);
    QTRY_VERIFY_WITH_TIMEOUT(GuardClientTestAccess::isReading(), 10000);
    QTest::qWait(100);
    const qint64 busy = GuardClientTestAccess::processId();
    guardfixture::client().cancel(hung.ticket);

    // Answered long before the 30 s the hung read could still take.
    const Asked next = ask(m_cube);
    QVERIFY(waitFor(next, 10000));
    QCOMPARE(next->kind, Kind::Read);
    QVERIFY(GuardClientTestAccess::processId() != busy);
    QTRY_VERIFY_WITH_TIMEOUT(guardfixture::processGone(busy), 5000);
    QTest::qWait(100);
    QVERIFY(!hung.answered());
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

void TestGuardClient::protocolEdges_data()
{
    QTest::addColumn<QString>("program"); // empty: the real guard
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("path"); // what the request names; "=": the file
    QTest::addColumn<QString>("refusal"); // how the refusal's detail starts; empty: read
    QTest::addColumn<QString>("logged");  // a line the log holds; empty: none

    // Stand-ins that take a request a line at a time and answer it their own way.
    const auto standIn = [this](const char *name, const QByteArray &answer) {
        return guardfixture::writeProgram(m_dir.filePath(name),
                                          "#!/bin/sh\necho ready\nwhile IFS= read -r l; do\n"
                                          "  id=$(printf '%s\\n' \"$l\" | cut -f2)\n"
                                          + answer + "done\n");
    };
    const QByteArray answerRead = "  printf 'taken\\t%s\\nread\\t%s\\tway=direct\\n' \"$id\" \"$id\"\n";
    QTest::newRow("an answer split across writes")
        << standIn("split.sh", "  printf 'tak'; sleep 0.2; printf 'en\\t%s\\nread\\t%s\\tw' \"$id\" \"$id\"; sleep 0.2\n"
                               "  printf 'ay=direct\\n'\n")
        << m_cube << QByteArray("=") << QString() << QString();
    QTest::newRow("an answer with an id no request has")
        << standIn("stale.sh", "  printf 'read\\t999999\\tway=direct\\n'\n" + answerRead) << m_cube << QByteArray("=")
        << QString() << QStringLiteral("Guard answer for no waiting request dropped: read\t999999");
    QTest::newRow("an answer longer than a line")
        << standIn("long.sh", "  case \"$l\" in *long*) printf 'taken\\t%s\\n' \"$id\"\n"
                              "    head -c 1100000 /dev/zero | tr '\\0' x; echo ;;\n"
                              "  *)" + answerRead + "  ;; esac\n")
        << fixtures::writeAsciiStlCube(m_dir.filePath("long.stl")) << QByteArray("=")
        << QStringLiteral("the guard program wrote a line longer than 1048576 bytes")
        << QStringLiteral("Guard program replaced: the guard program wrote a line longer than 1048576 bytes");
    QTest::newRow("a malformed request")
        << QString() << m_cube << QByteArray() << QStringLiteral("the guard program could not take the request: no path")
        << QString();
    QTest::newRow("a request longer than a line")
        << QString() << m_cube << "/" + QByteArray(int(guardprotocol::maxLineBytes), 'a')
        << QStringLiteral("the guard program could not take the request: the request is longer than 1048576 bytes")
        << QString();
}

void TestGuardClient::protocolEdges()
{
    QFETCH(QString, program);
    QFETCH(QString, file);
    QFETCH(QByteArray, path);
    QFETCH(QString, refusal);
    QFETCH(QString, logged);
    if (!program.isEmpty())
        guardfixture::client().configure(guardfixture::settingsFor(program));
    GuardJob job = jobFor(file);
    if (path != "=")
        job.request.path = path.toStdString();
    const Asked asked = ask(job);
    // Queued behind it: whatever came of the first, the guard goes on.
    const Asked next = ask(fixtures::writeAsciiStlCube(m_dir.filePath("next.stl")));

    QVERIFY(waitFor(asked, 10000));
    if (refusal.isEmpty()) {
        QVERIFY2(asked->kind == Kind::Read, why(asked));
    } else {
        QCOMPARE(asked->kind, Kind::Refused);
        QCOMPARE(asked->refusal.cause, Cause::GuardUnavailable);
        QVERIFY2(asked->refusal.detail.startsWith(refusal), why(asked));
    }
    QVERIFY(waitFor(next, 10000));
    QVERIFY2(next->kind == Kind::Read, why(next));
    if (!logged.isEmpty())
        QVERIFY2(!testlog::linesWith(logged).isEmpty(), qPrintable(testlog::lines.join('\n')));
}

void TestGuardClient::waitInLoadTakesOnlyItsOwnAnswers()
{
    QVERIFY(waitFor(ask(m_cube))); // a guard that is up
    GuardClientTestAccess::forgetVerdicts();
    // Another view's read goes to the guard first.
    const Asked other = ask(fixtures::writePlyPointCloud(m_dir.filePath("other.ply"), 100));
    const Asked own = ask(jobFor(m_cube, true));
    QVERIFY(GuardClientTestAccess::isReadingFor(other.ticket));

    // What the guard says of the other read waits for the event loop, and
    // with it this request: the wait ends without a check.
    const GuardClient::Early early = guardfixture::client().awaitCheck(own.ticket, 10000);
    QCOMPARE(early.progress, GuardClient::Progress::Waiting);
    QVERIFY(GuardClientTestAccess::isReadingFor(other.ticket));
    QVERIFY(!other.answered());

    QVERIFY(waitFor(own));
    QVERIFY(other.answered());
    QCOMPARE(other->kind, Kind::Read);
    QCOMPARE(own->kind, Kind::Read);
}

void TestGuardClient::soonVerdictAnswersTheLaterRequest_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("timeLimitMs");
    QTest::addColumn<LoadRefusal::Cause>("cause"); // None: read
    QTest::addColumn<bool>("remembered");
    QTest::newRow("read") << m_cube << 30000 << Cause::None << true;
    QTest::newRow("the library refuses") << fixtures::writeBytes(m_dir.filePath("soon-refused.stl"), "no mesh here")
                                         << 30000 << Cause::LibraryError << true;
    QTest::newRow("the time limit") << m_hang << shortTimeLimitMs << Cause::TimeLimit << false;
}

void TestGuardClient::soonVerdictAnswersTheLaterRequest()
{
    QFETCH(QString, file);
    QFETCH(int, timeLimitMs);
    QFETCH(LoadRefusal::Cause, cause);
    QFETCH(bool, remembered);
    guardfixture::client().configure(realGuard(timeLimitMs));

    QObject owner; // a failed check leaves no read behind for the next test
    QVERIFY(guardfixture::client().judgeSoon(jobFor(file), &owner) != 0);
    QTRY_COMPARE_WITH_TIMEOUT(GuardClientTestAccess::soonCount(), 0, 20000);
    QVERIFY(GuardClientTestAccess::isIdle());
    // The guard left for requests is one at normal priority, and the only one.
    QVERIFY(guardfixture::schedulingOf(GuardClientTestAccess::processId()).noneLowest());
    QCOMPARE(GuardClientTestAccess::spareProcessId(), 0);

    const int starts = GuardClientTestAccess::startCount();
    const int reads = GuardClientTestAccess::readCount();
    const Asked later = ask(file);
    if (remembered) {
        QVERIFY(waitFor(later, 5000));
        QVERIFY(later->remembered);
        QCOMPARE(later->refusal.cause, cause);
        QCOMPARE(later->kind, cause == Cause::None ? Kind::Read : Kind::Refused);
        QCOMPARE(GuardClientTestAccess::readCount(), reads);
        QCOMPARE(GuardClientTestAccess::startCount(), starts);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(GuardClientTestAccess::isReading(), 10000);
        QVERIFY(!later.answered());
        QCOMPARE(GuardClientTestAccess::readCount(), reads + 1);
        guardfixture::client().cancel(later.ticket);
    }
}

void TestGuardClient::notWorthAReadIsNotSent_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("missing") << m_dir.filePath("missing.stl");
    QTest::newRow("a folder") << m_dir.path();
    QTest::newRow("empty") << fixtures::writeBytes(m_dir.filePath("empty.stl"), QByteArray());
    QTest::newRow("remembered") << m_cube;
}

void TestGuardClient::notWorthAReadIsNotSent()
{
    QFETCH(QString, file);
    const Asked first = ask(m_cube);
    QVERIFY(waitFor(first));
    const int reads = GuardClientTestAccess::readCount();
    QObject owner;
    QCOMPARE(guardfixture::client().judgeSoon(jobFor(file), &owner), quint64(0));
    QVERIFY(GuardClientTestAccess::isIdle());
    QCOMPARE(GuardClientTestAccess::soonCount(), 0);
    QCOMPARE(GuardClientTestAccess::readCount(), reads);
}

void TestGuardClient::soonReadRunsAtIdlePriority()
{
    // A request's read, while it reads: every thread at normal priority.
    guardfixture::client().configure(realGuard(shortTimeLimitMs));
    const Asked shown = ask(m_hang);
    QTRY_VERIFY_WITH_TIMEOUT(GuardClientTestAccess::isReadingFor(shown.ticket), 10000);
    QTest::qWait(100);
    const guardfixture::Scheduling request = guardfixture::schedulingOf(GuardClientTestAccess::processId());
    QVERIFY2(request.noneLowest(), qPrintable(QString("%1 of %2 threads").arg(request.lowest).arg(request.threads)));
    QVERIFY(waitFor(shown, 10000));

    // A soon read, while it reads: a guard of its own, every thread at the
    // lowest priority, beside a spare at normal priority.
    QObject owner;
    QVERIFY(guardfixture::client().judgeSoon(jobFor(m_hang), &owner) != 0);
    QTRY_VERIFY_WITH_TIMEOUT(GuardClientTestAccess::isReading(), 10000);
    QTest::qWait(100);
    const guardfixture::Scheduling ahead = guardfixture::schedulingOf(GuardClientTestAccess::processId());
    QVERIFY2(ahead.allLowest(), qPrintable(QString("%1 of %2 threads").arg(ahead.lowest).arg(ahead.threads)));
    QTRY_VERIFY_WITH_TIMEOUT(GuardClientTestAccess::spareProcessId() != 0, 5000);
    QVERIFY(guardfixture::schedulingOf(GuardClientTestAccess::spareProcessId()).noneLowest());
}

void TestGuardClient::requestDoesNotWaitForASoonRead()
{
    QObject owner;
    const quint64 soon = guardfixture::client().judgeSoon(jobFor(m_hang), &owner);
    QTRY_VERIFY_WITH_TIMEOUT(GuardClientTestAccess::isReading(), 10000);
    QTest::qWait(100);
    const qint64 busy = GuardClientTestAccess::processId();
    const qint64 spare = GuardClientTestAccess::spareProcessId();
    QVERIFY(spare != 0);

    // Answered long before the 30 s the hung read could still take, by the
    // spare guard that was ready for it.
    const Asked next = ask(m_cube);
    QVERIFY(waitFor(next, 10000));
    QCOMPARE(next->kind, Kind::Read);
    QTRY_VERIFY_WITH_TIMEOUT(guardfixture::processGone(busy), guardfixture::idleGuardEndMs);

    // The file given way is judged again once nobody waits, by a fresh guard
    // at idle priority; the one that answered is the spare again. Its ticket
    // still ends it, and the spare takes over.
    QTRY_VERIFY_WITH_TIMEOUT(GuardClientTestAccess::isReading(), 10000);
    QCOMPARE(GuardClientTestAccess::soonCount(), 1);
    const qint64 again = GuardClientTestAccess::processId();
    QVERIFY(again != spare && again != busy);
    QCOMPARE(GuardClientTestAccess::spareProcessId(), spare);
    guardfixture::client().cancel(soon);
    QVERIFY(GuardClientTestAccess::isIdle());
    QCOMPARE(GuardClientTestAccess::spareProcessId(), 0);
    QCOMPARE(GuardClientTestAccess::processId(), spare);
    QTRY_VERIFY_WITH_TIMEOUT(guardfixture::processGone(again), guardfixture::idleGuardEndMs);
}

void TestGuardClient::requestTakesOverTheSoonReadOfItsFile()
{
    // Time enough to look at the request's read before its limit ends it.
    guardfixture::client().configure(realGuard(3 * shortTimeLimitMs));
    QObject owner;
    const quint64 soon = guardfixture::client().judgeSoon(jobFor(m_hang), &owner);
    QTRY_VERIFY_WITH_TIMEOUT(GuardClientTestAccess::isReading(), 10000);
    const qint64 ahead = GuardClientTestAccess::processId();
    QTRY_VERIFY_WITH_TIMEOUT(GuardClientTestAccess::spareProcessId() != 0, 5000);
    const qint64 spare = GuardClientTestAccess::spareProcessId();
    const int reads = GuardClientTestAccess::readCount();

    // A guard that read at idle priority cannot raise it again: the file
    // someone now waits for is read anew by the spare, at normal priority.
    const Asked joined = ask(m_hang);
    QVERIFY(GuardClientTestAccess::isReadingFor(joined.ticket) || !GuardClientTestAccess::isReading());
    QTRY_VERIFY_WITH_TIMEOUT(GuardClientTestAccess::isReadingFor(joined.ticket), 5000);
    QCOMPARE(GuardClientTestAccess::processId(), spare);
    QVERIFY(guardfixture::schedulingOf(spare).noneLowest());
    QCOMPARE(GuardClientTestAccess::readCount(), reads + 1);

    // Without its soon judgement the read goes on for the request.
    guardfixture::client().cancel(soon);
    QVERIFY(GuardClientTestAccess::isReadingFor(joined.ticket));
    QTRY_VERIFY_WITH_TIMEOUT(guardfixture::processGone(ahead), guardfixture::idleGuardEndMs);
    QVERIFY(waitFor(joined, 15000));
    QCOMPARE(joined->refusal.cause, Cause::TimeLimit);
}

void TestGuardClient::goneOwnerEndsItsSoonRead()
{
    auto owner = std::make_unique<QObject>();
    QVERIFY(guardfixture::client().judgeSoon(jobFor(m_hang), owner.get()) != 0);
    QTRY_VERIFY_WITH_TIMEOUT(GuardClientTestAccess::isReading(), 10000);
    const qint64 busy = GuardClientTestAccess::processId();
    owner.reset();
    QVERIFY(GuardClientTestAccess::isIdle());
    QCOMPARE(GuardClientTestAccess::soonCount(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(guardfixture::processGone(busy), guardfixture::idleGuardEndMs);
}

void TestGuardClient::idleGuardWithoutTimeIsNotBlamed()
{
    // A guard at idle priority on a machine that has no time for it: here one
    // that never says it is ready. It is not blamed when its deadline passes,
    // and its soon judgement waits; a request for the file ends it and is
    // read at once, and answers the soon judgement too.
    const QString program = guardfixture::writeProgram(
        m_dir.filePath("starved-when-idle.sh"),
        "#!/bin/sh\ncase \"$*\" in *--idle-priority*) exec sleep 30 ;; esac\nexec \"" SOLIDPANE_GUARD "\" \"$@\"\n");
    guardfixture::client().configure(guardfixture::settingsFor(program));
    QObject owner;
    QVERIFY(guardfixture::client().judgeSoon(jobFor(m_cube), &owner) != 0);
    QTRY_VERIFY_WITH_TIMEOUT(GuardClientTestAccess::spareProcessId() != 0, 5000);
    const qint64 starved = GuardClientTestAccess::processId();
    QTest::qWait(shortTiming.readyDeadlineMs + shortTiming.takeDeadlineMs);
    QCOMPARE(GuardClientTestAccess::processId(), starved);
    QCOMPARE(GuardClientTestAccess::soonCount(), 1);

    const Asked shown = ask(m_cube);
    QVERIFY(waitFor(shown, 10000));
    QVERIFY2(shown->kind == Kind::Read, why(shown));
    QCOMPARE(GuardClientTestAccess::soonCount(), 0);
    QVERIFY(GuardClientTestAccess::isIdle());
    QTRY_VERIFY_WITH_TIMEOUT(guardfixture::processGone(starved), 5000);
    QVERIFY(testlog::linesWith("Guard program failed").isEmpty());
}

void TestGuardClient::brokenGuardsRefuseAndAreTriedAgain_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("reason");

    const auto script = [this](const char *name, const QByteArray &body) {
        return guardfixture::writeProgram(m_dir.filePath(name), "#!/bin/sh\n" + body);
    };
    const QString missing = m_dir.filePath("no-such-guard");
    QTest::newRow("missing") << missing << QStringLiteral("no guard program at %1").arg(missing);
    const QString plain = fixtures::writeBytes(m_dir.filePath("not-executable"), "#!/bin/sh\nexit 0\n");
    QTest::newRow("not executable") << plain << QStringLiteral("the guard program %1 is not executable").arg(plain);
    QTest::newRow("cannot start") << guardfixture::writeProgram(m_dir.filePath("not-a-program"),
                                                                "\x7f" "ELF but not really")
                                  << "the guard program could not start:";
    QTest::newRow("ends at once") << script("quits.sh", "exit 4\n")
                                  << "the guard program ended before it was ready (ended with status 4)";
    QTest::newRow("writes garbage first") << script("babbles.sh", "echo hello\nexec sleep 30\n")
                                          << "the guard program wrote hello instead of its ready line";
    QTest::newRow("answers garbage") << script("garbage.sh", "echo ready\nwhile read l; do echo nonsense; done\n")
                                     << "the guard program answered nonsense";
    QTest::newRow("silent once ready") << script("silent.sh", "echo ready\nexec sleep 30\n")
                                       << "the guard program stopped answering";
    QTest::newRow("never ready") << script("never.sh", "exec sleep 30\n")
                                 << QStringLiteral("the guard program did not become ready within %1 s")
                                        .arg(shortTiming.readyDeadlineMs / 1000.0);
}

void TestGuardClient::brokenGuardsRefuseAndAreTriedAgain()
{
    QFETCH(QString, program);
    QFETCH(QString, reason);

    guardfixture::client().configure(guardfixture::settingsFor(program, 5));
    const Asked first = ask(m_cube);
    QVERIFY(waitFor(first, 20000));
    QCOMPARE(first->kind, Kind::Refused);
    QCOMPARE(first->refusal.cause, Cause::GuardUnavailable);
    QVERIFY2(first->refusal.detail.startsWith(reason), why(first));
    QVERIFY2(first->refusal.logText().contains("guard_enabled=false"), why(first));
    QVERIFY(testlog::linesWith("Reading without the guard").isEmpty());

    // Not given up: once the program works (here: the real guard behind the
    // same name), a later file is read after the pause.
    QFile::remove(program);
    QVERIFY(!guardfixture::writeProgram(program, "#!/bin/sh\nexec \"" SOLIDPANE_GUARD "\" \"$@\"\n").isEmpty());
    QTest::qWait(3 * shortTiming.firstRetryPauseMs);
    const Asked later = ask(m_cube);
    QVERIFY(waitFor(later, 20000));
    QVERIFY2(later->kind == Kind::Read, why(later));
}

void TestGuardClient::switchedOffReadsAsBefore()
{
    GuardSettings settings = realGuard();
    settings.enabled = false;
    guardfixture::client().configure(settings);
    QVERIFY(!guardfixture::client().isEnabled());
    const Asked first = ask(m_cube);
    const Asked second = ask(m_cube);
    QVERIFY(waitFor(first));
    QVERIFY(waitFor(second));
    QCOMPARE(first->kind, Kind::Unguarded);
    QCOMPARE(second->kind, Kind::Unguarded);
    QCOMPARE(testlog::linesWith("Reading without the guard: \"switched off in the settings (guard_enabled)\"").size(),
             1);
    QCOMPARE(testlog::linesWith("Reading without the guard").size(), 1);
}

void TestGuardClient::blockedGuiThreadIsNotCounted()
{
    // A guard started while this thread cannot run: its ready line waits in
    // the pipe past the start deadline.
    const QString wrapper =
        guardfixture::writeProgram(m_dir.filePath("wrapper.sh"), "#!/bin/sh\nexec \"" SOLIDPANE_GUARD "\" \"$@\"\n");
    GuardSettings settings = guardfixture::settingsFor(wrapper);
    settings.timeLimitMs = shortTimeLimitMs;
    guardfixture::client().configure(settings);
    QThread::msleep(shortTiming.readyDeadlineMs + 500);
    const Asked afterStart = ask(m_cube);
    QVERIFY(waitFor(afterStart));
    QVERIFY2(afterStart->kind == Kind::Read, why(afterStart));

    // A read of a moment with this thread blocked past the take deadline and
    // the time limit: the answer was there all along.
    GuardClientTestAccess::forgetVerdicts();
    const Asked blocked = ask(m_cube);
    QThread::msleep(qMax(shortTiming.takeDeadlineMs, shortTimeLimitMs) + 500);
    QVERIFY(waitFor(blocked));
    QVERIFY2(blocked->kind == Kind::Read, why(blocked));
}

void TestGuardClient::limitsReachTheGuard()
{
    // A new memory limit while a read goes on: the guard that reads it next has it.
    const QString large = fixtures::writeBinaryStlGrid(m_dir.filePath("large.stl"), 600000);
    guardfixture::client().configure(realGuard(30000, 2048));
    QVERIFY(waitFor(ask(m_cube)));
    QCOMPARE(dataLimitMiB(GuardClientTestAccess::processId()), qint64(2048));
    const Asked reading = ask(large);
    QTRY_VERIFY_WITH_TIMEOUT(GuardClientTestAccess::isReading(), 10000);
    guardfixture::client().configure(realGuard(30000, 1024));
    QVERIFY(waitFor(reading));
    QCOMPARE(reading->kind, Kind::Read);
    QVERIFY(waitFor(ask(m_cube)));
    QCOMPARE(dataLimitMiB(GuardClientTestAccess::processId()), qint64(1024));

    // The smallest limit the settings allow is enough for the guard to start and read.
    guardfixture::client().configure(realGuard(30000, guardsettings::minimumMemoryLimitMiB));
    const Asked small = ask(m_cube);
    QVERIFY(waitFor(small));
    QVERIFY2(small->kind == Kind::Read, why(small));
}

void TestGuardClient::noProcessOrDescriptorIsLeft()
{
    QVERIFY(waitFor(ask(m_cube)));
    const int files = openFiles(getpid()).size();
    for (int i = 0; i < 5; ++i) {
        // A cancelled read, a killed guard and a read each time.
        const Asked hung = ask(m_hang);
        QTRY_VERIFY_WITH_TIMEOUT(GuardClientTestAccess::isReading(), 10000);
        guardfixture::client().cancel(hung.ticket);
        const Asked killed = ask(m_hang);
        QTRY_VERIFY_WITH_TIMEOUT(GuardClientTestAccess::isReading(), 10000);
        ::kill(pid_t(GuardClientTestAccess::processId()), SIGKILL);
        QVERIFY(waitFor(killed, 10000));
        GuardClientTestAccess::forgetVerdicts();
        QVERIFY(waitFor(ask(m_cube)));
    }
    QTRY_COMPARE_WITH_TIMEOUT(zombieChildren(), 0, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(openFiles(getpid()).size(), files, 5000);
}

void TestGuardClient::hostDescriptorsStayInTheHost()
{
    // A file the host opened without close-on-exec, as libraries still do.
    const QString secret = fixtures::writeBytes(m_dir.filePath("host-only.txt"), "of the host");
    const int fd = ::open(QFile::encodeName(secret).constData(), O_RDONLY);
    QVERIFY(fd >= 0);
    guardfixture::client().configure(realGuard(30000, 1536));
    QVERIFY(waitFor(ask(m_cube)));
    const QStringList guardFiles = openFiles(GuardClientTestAccess::processId());
    ::close(fd);
    QVERIFY(!guardFiles.isEmpty());
    QVERIFY2(!guardFiles.contains(secret), qPrintable(guardFiles.join(' ')));
}

QTEST_GUILESS_MAIN(TestGuardClient)
#include "tst_guardclient.moc"
