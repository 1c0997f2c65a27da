// The guard program on the real library: which way it reads a file, the order
// it tries them in, the error it answers at once to a line that is no request,
// its memory limit, and that it never outlives the process that started it.

#include "fixtures.h"
#include "guardprotocol.h"
#include "malformed.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

#include <sys/resource.h>

using guardprotocol::Way;
using Kind = guardprotocol::Answer::Kind;
using Cause = guardprotocol::Answer::Cause;

namespace {

// What one guard process left behind. The defaults mark a run that could not start or was killed
// for taking too long: finished stays false, the exit code stays -1 and both lists stay empty, so
// a test checks finished before it believes the rest.
struct Run
{
    bool finished = false;
    QProcess::ExitStatus status = QProcess::NormalExit;
    int exitCode = -1;
    QList<guardprotocol::Answer> said;    // every answer line, in order
    // Taken, Checked and Error answers appear in said alone, so the size of this list is the
    // number of files the guard decided on.
    QList<guardprotocol::Answer> answers; // the verdicts only
    QByteArray firstLine;
};

// Starts the guard, writes `lines`, closes its input and collects its answers.
Run runGuard(const QStringList &arguments, const QList<QByteArray> &lines, int timeoutMs = 60000)
{
    Run run;
    QProcess guard;
    guard.setProgram(QStringLiteral(SOLIDPANE_GUARD));
    guard.setArguments(arguments);
    // The error text is dropped here. A test that wants to read it has to run its own QProcess, as
    // withoutItsMemoryLimitTheGuardReadsNothing does.
    guard.setStandardErrorFile(QProcess::nullDevice());
    guard.start();
    if (!guard.waitForStarted())
        return run;
    for (const QByteArray &line : lines)
        guard.write(line);
    // The channel closes once the queued lines are written. The tests count on the guard working
    // through those lines, meeting the end of its input and then ending by itself with status 0.
    guard.closeWriteChannel();
    run.finished = guard.waitForFinished(timeoutMs);
    // A guard that hangs is killed and waited for, so that it does not run on into the next test.
    // Whatever it had written is not looked at.
    if (!run.finished) {
        guard.kill();
        guard.waitForFinished();
        return run;
    }
    run.status = guard.exitStatus();
    run.exitCode = guard.exitCode();
    const QList<QByteArray> output = guard.readAllStandardOutput().split('\n');
    // The split removes the newline, so this compares directly with readyLine.
    run.firstLine = output.value(0);
    for (const QByteArray &line : output) {
        // Lines that do not decode, such as the ready line, are passed over, which is why the
        // tests can compare said as a complete list.
        if (auto answer = guardprotocol::decodeAnswer(std::string_view(line.constData(), std::size_t(line.size())))) {
            run.said << *answer;
            if (answer->kind == Kind::Read || answer->kind == Kind::Refused)
                run.answers << *answer;
        }
    }
    return run;
}

// Builds one whole request line; callers send several back to back without adding a separator. The
// names go through encodeName because the guard gets them as the bytes of the file system, not as
// UTF-16 text.
QByteArray requestLine(std::uint64_t id, const QString &path, const QString &alias = QString(), bool stepRetry = false,
                       bool check = false)
{
    guardprotocol::Request request;
    request.id = id;
    request.check = check;
    request.path = QFile::encodeName(path).toStdString();
    request.alias = QFile::encodeName(alias).toStdString();
    request.stepRetry = stepRetry;
    return QByteArray::fromStdString(guardprotocol::encode(request));
}

// This process's data size (VmData) in bytes, the measure of the data limit.
quint64 dataSize()
{
    QFile status(QStringLiteral("/proc/self/status"));
    // Zero means unknown here, and the caller has to check for it.
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // The file is read whole because files under /proc report a size of zero. For a line "VmData:
    // 1234 kB" the seven characters of the label are cut off, 1234 is taken from what remains, and
    // 1234 * 1024 gives 1263616 bytes.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmData:"))
            return line.mid(7).trimmed().split(' ').value(0).toULongLong() * 1024;
    return 0;
}

// A process that has ended but was not yet waited for still has its entry in /proc and counts as
// existing.
bool processExists(qint64 pid)
{
    return QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid));
}

} // namespace

// Each test starts guards of its own, so all that the tests share is the folder and the files in
// it.
class TestGuard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void readsTheWayTheViewWould_data();
    void readsTheWayTheViewWould();
    void answersEveryRequestInTurn();
    void malformedRequestsAreAnsweredAtOnce_data();
    void malformedRequestsAreAnsweredAtOnce();
    void checksBeforeItReads_data();
    void checksBeforeItReads();
    void memoryLimitEndsTheGuard();
    void withoutItsMemoryLimitTheGuardReadsNothing_data();
    void withoutItsMemoryLimitTheGuardReadsNothing();
    void endsWithItsParent();

private:
    QTemporaryDir m_dir;
    QString m_cube;
    QString m_stepWithoutSuffix;
};

// Qt Test calls this once before any data function, and runs none of the tests if it fails, so the
// tables can use the paths set here.
void TestGuard::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_cube = fixtures::writeAsciiStlCube(m_dir.filePath("cube.stl"));
    // STEP content under a name no reader claims: only the forced reader reads it.
    m_stepWithoutSuffix = fixtures::writeStepBox(m_dir.filePath("box.dat"));
    QVERIFY(!m_cube.isEmpty() && !m_stepWithoutSuffix.isEmpty());
    QVERIFY(!fixtures::writeBytes(m_dir.filePath("garbage.stl"), "not a mesh").isEmpty());
}

void TestGuard::readsTheWayTheViewWould_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("alias");
    QTest::addColumn<bool>("stepRetry");
    QTest::addColumn<bool>("read");
    QTest::addColumn<int>("way");

    // This file is never written, so a request that names it must get its answer from another way.
    const QString missing = m_dir.filePath("missing.stl");
    QTest::newRow("as given") << m_cube << QString() << false << true << int(Way::Direct);
    // The alias cannot be read and the STEP retry is allowed, yet the answer must be Direct: the
    // first success ends the search.
    QTest::newRow("as given, the alias untouched") << m_cube << missing << true << true << int(Way::Direct);
    QTest::newRow("only the alias reads") << missing << m_cube << false << true << int(Way::Alias);
    QTest::newRow("only the forced STEP reader reads") << m_stepWithoutSuffix << QString() << true << true
                                                       << int(Way::ForcedStep);
    QTest::newRow("only the alias with the STEP reader reads")
        << missing << m_stepWithoutSuffix << true << true << int(Way::AliasForcedStep);
    // The same file as in the forced STEP row, now without the retry, has to be refused. The way
    // is 0 in the rows that are not read, where it is not compared.
    QTest::newRow("no STEP retry asked") << m_stepWithoutSuffix << QString() << false << false << 0;
    QTest::newRow("nothing reads") << m_dir.filePath("garbage.stl") << missing << true << false << 0;
}

void TestGuard::readsTheWayTheViewWould()
{
    QFETCH(QString, path);
    QFETCH(QString, alias);
    QFETCH(bool, stepRetry);
    QFETCH(bool, read);
    QFETCH(int, way);

    const Run run = runGuard({}, {requestLine(7, path, alias, stepRetry)});
    QVERIFY(run.finished);
    // The size is passed along because a string_view need not end in a null byte.
    QCOMPARE(run.firstLine, QByteArray(guardprotocol::readyLine.data(), int(guardprotocol::readyLine.size())));
    QCOMPARE(run.exitCode, 0);
    // One request gets one verdict, however many ways were tried for it. A failed QCOMPARE leaves
    // the function, so the indexing below stays within the list.
    QCOMPARE(run.answers.size(), 1);
    QCOMPARE(run.answers[0].id, std::uint64_t(7));
    QCOMPARE(run.answers[0].kind == Kind::Read, read);
    if (read)
        QCOMPARE(int(run.answers[0].way), way);
    else
        QVERIFY2(!run.answers[0].reason.empty(), "a refusal says why");
}

void TestGuard::answersEveryRequestInTurn()
{
    const Run run = runGuard({}, {requestLine(1, m_cube), requestLine(2, m_dir.filePath("garbage.stl")),
                                  requestLine(3, m_cube)});
    QVERIFY(run.finished);
    QCOMPARE(run.answers.size(), 3);
    QCOMPARE(run.answers[0].id, std::uint64_t(1));
    QCOMPARE(run.answers[0].kind, Kind::Read);
    // The refusal in the middle must neither end the guard nor shift the ids of the answers after
    // it.
    QCOMPARE(run.answers[1].id, std::uint64_t(2));
    QCOMPARE(run.answers[1].kind, Kind::Refused);
    QVERIFY(QByteArray::fromStdString(run.answers[1].reason).contains("unsupported content"));
    QCOMPARE(run.answers[2].id, std::uint64_t(3));
    QCOMPARE(run.answers[2].kind, Kind::Read);
}

void TestGuard::malformedRequestsAreAnsweredAtOnce_data()
{
    QTest::addColumn<QList<QByteArray>>("writes"); // before a good request with id 2
    QTest::addColumn<QList<int>>("kinds");         // what the guard says of them
    QTest::addColumn<QList<quint64>>("ids");
    QTest::addColumn<QByteArray>("reason"); // of the error, if one comes

    const QList<int> error{int(Kind::Error)};
    // The path alone fills the limit: 13 bytes up to the slash and 1048576 letters make 1048589
    // bytes before the newline. The id stands near the start, so the error is still expected to
    // name request 5.
    const QByteArray longPath = "read\t5\tpath=/" + QByteArray(int(guardprotocol::maxLineBytes), 'a') + "\n";
    // An error carries id 0 when no id could be read from the line. The row without a path expects
    // 9, because its id was read before the path was missed.
    QTest::newRow("not a request") << QList<QByteArray>{"nonsense\n"} << error << QList<quint64>{0}
                                   << QByteArray("not a read request");
    QTest::newRow("id not a number") << QList<QByteArray>{"read\tx\n"} << error << QList<quint64>{0}
                                     << QByteArray("no request id");
    QTest::newRow("no path") << QList<QByteArray>{"read\t9\n"} << error << QList<quint64>{9} << QByteArray("no path");
    QTest::newRow("longer than a line") << QList<QByteArray>{longPath} << error << QList<quint64>{5}
                                        << QByteArray("the request is longer than 1048576 bytes");
    const QByteArray split = requestLine(6, m_cube);
    // The cuts fall after bytes 9 and 16, and only the last piece holds the newline. The pieces
    // must count as one request, taken and read with no error.
    QTest::newRow("a request split across writes")
        << QList<QByteArray>{split.left(9), split.mid(9, 7), split.mid(16)}
        << QList<int>{int(Kind::Taken), int(Kind::Read)} << QList<quint64>{6, 6} << QByteArray();
}

void TestGuard::malformedRequestsAreAnsweredAtOnce()
{
    QFETCH(QList<QByteArray>, writes);
    QFETCH(QList<int>, kinds);
    QFETCH(QList<quint64>, ids);
    QFETCH(QByteArray, reason);
    const Run run = runGuard({}, writes + QList<QByteArray>{requestLine(2, m_cube)});
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 0);
    QList<int> said;
    QList<quint64> saidIds;
    for (const guardprotocol::Answer &answer : run.said) {
        said << int(answer.kind);
        saidIds << answer.id;
        // This checks only the text of errors that came. One that is missing or too many shows in
        // the comparison of the kinds below.
        if (answer.kind == Kind::Error)
            QCOMPARE(QByteArray::fromStdString(answer.reason), reason);
    }
    // The guard goes on with the next request.
    const QList<int> next{int(Kind::Taken), int(Kind::Read)};
    const QList<quint64> nextIds{2, 2};
    // For the row without a path this expects Error, Taken, Read with the ids 9, 2, 2.
    QCOMPARE(said, kinds + next);
    QCOMPARE(saidIds, ids + nextIds);
}

void TestGuard::checksBeforeItReads_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QList<int>>("kinds"); // what the guard says, in order
    QTest::addColumn<int>("cause");        // of the refusal, -1 for none

    const QList<int> readAfterCheck{int(Kind::Taken), int(Kind::Checked), int(Kind::Read)};
    // A file that fails the check gets its refusal in place of the Checked answer, and no read
    // follows.
    const QList<int> refusedByCheck{int(Kind::Taken), int(Kind::Refused)};
    QTest::newRow("a mesh") << m_cube << readAfterCheck << -1;
    QTest::newRow("no reader for the extension")
        << fixtures::writeBytes(m_dir.filePath("scene.usdz"), "PK") << refusedByCheck << int(Cause::UnsupportedExtension);
    // The name passes as a mesh, so only a look at the content can refuse this one.
    QTest::newRow("zeros under a mesh's name")
        << fixtures::writeBytes(m_dir.filePath("zeros.stl"), QByteArray(64 * 1024, '\0')) << refusedByCheck
        << int(Cause::UnsupportedContent);
}

void TestGuard::checksBeforeItReads()
{
    QFETCH(QString, path);
    QFETCH(QList<int>, kinds);
    QFETCH(int, cause);
    const Run run = runGuard({}, {requestLine(5, path, QString(), false, true)});
    QVERIFY(run.finished);
    QList<int> said;
    for (const guardprotocol::Answer &answer : run.said) {
        QCOMPARE(answer.id, std::uint64_t(5));
        said << int(answer.kind);
    }
    QCOMPARE(said, kinds);
    // The kinds compared above end in Refused whenever a cause is given, so answers has a last
    // element here.
    if (cause >= 0)
        QCOMPARE(int(run.answers.last().cause), cause);
}

void TestGuard::memoryLimitEndsTheGuard()
{
    // A reader that believes the header asks for about 15 GB at once.
    const QString off = malformed::writeOverclaimingOff(m_dir.filePath("huge.off"), 100000000000LL);
    QVERIFY(!off.isEmpty());
    const Run run = runGuard({"--memory-limit-mib", "1024"}, {requestLine(1, off), requestLine(2, m_cube)});
    QVERIFY(run.finished);
    // A normal exit with its own status tells the memory limit apart from a reader that crashed,
    // which would end the guard by a signal.
    QCOMPARE(run.status, QProcess::NormalExit);
    QCOMPARE(run.exitCode, guardprotocol::memoryExitCode);
    // The good second request goes unanswered too: the whole process ends, not just the one read.
    QVERIFY(run.answers.isEmpty());

    // The same limit lets a small file through.
    const Run small = runGuard({"--memory-limit-mib", "1024"}, {requestLine(1, m_cube)});
    QCOMPARE(small.exitCode, 0);
    QCOMPARE(small.answers.size(), 1);
    QCOMPARE(small.answers[0].kind, Kind::Read);
}

void TestGuard::withoutItsMemoryLimitTheGuardReadsNothing_data()
{
    QTest::addColumn<QString>("limitMiB");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("ready");
    // 1048576 MiB is 1 TiB, far above the hard limit the test sets, while 1024 MiB lies below the
    // 4 GiB of room it leaves.
    QTest::newRow("a limit above the hard one") << "1048576" << guardprotocol::limitExitCode << false;
    QTest::newRow("a limit below it") << "1024" << 0 << true;
}

void TestGuard::withoutItsMemoryLimitTheGuardReadsNothing()
{
    QFETCH(QString, limitMiB);
    QFETCH(int, exitCode);
    QFETCH(bool, ready);
    // A hard data limit a few GiB above this process's data size (which under
    // AddressSanitizer holds the same shadow memory as the guard's) lets the
    // guard start but not raise its limit 1 TiB above its own.
    const quint64 hard = dataSize() + (quint64(4) << 30);
    // Fails when dataSize returned 0, since the sum is then exactly 4 GiB. The cast comes before
    // the shift because 4 << 30 does not fit in an int.
    QVERIFY(hard > (quint64(4) << 30));
    // Not runGuard, because this test needs the child's limit set and its error text kept.
    QProcess guard;
    guard.setProgram(QStringLiteral(SOLIDPANE_GUARD));
    guard.setArguments({"--memory-limit-mib", limitMiB});
    // This runs in the child between fork and exec, so the limit binds the guard and not the test
    // process. Keep it to plain system calls.
    guard.setChildProcessModifier([hard] {
        const struct rlimit limit = {rlim_t(hard), rlim_t(hard)};
        setrlimit(RLIMIT_DATA, &limit);
    });
    guard.start();
    QVERIFY(guard.waitForStarted());
    guard.write(requestLine(1, m_cube));
    guard.closeWriteChannel();
    QVERIFY(guard.waitForFinished(60000));
    QCOMPARE(guard.exitStatus(), QProcess::NormalExit);
    QCOMPARE(guard.exitCode(), exitCode);
    const QList<QByteArray> out = guard.readAllStandardOutput().split('\n');
    // Comparing with ready checks both directions: the line must be there in one row and absent in
    // the other. The check of the error text below works the same way, reversed.
    QCOMPARE(out.value(0) == QByteArray::fromStdString(std::string(guardprotocol::readyLine)), ready);
    int read = 0;
    for (const QByteArray &line : out)
        if (auto answer = guardprotocol::decodeAnswer(std::string_view(line.constData(), std::size_t(line.size()))))
            read += answer->kind == Kind::Read ? 1 : 0;
    QCOMPARE(read, ready ? 1 : 0);
    const QByteArray err = guard.readAllStandardError();
    QVERIFY2(err.contains("solidpane-guard: the memory limit of " + limitMiB.toUtf8() + " MiB could not be set") != ready,
             err.constData());
}

void TestGuard::endsWithItsParent()
{
    // A shell starts the guard, names itself as its parent, prints the guard's
    // process id and ends. The guard's input is a pipe that a sleeping process
    // keeps open for 15 s, so only its parent's end can end it sooner.
    QProcess shell;
    shell.setProgram(QStringLiteral("/bin/sh"));
    // The guard's path arrives as $0, so it needs no quoting inside the script. $$ is the shell's
    // own id even within the pipeline, and $! is the id of the pipeline's last process, the guard.
    // The final sleep keeps the parent alive long enough for the guard to be seen running.
    shell.setArguments({"-c", QStringLiteral("sleep 15 | \"$0\" --parent $$ & echo $!; sleep 1"),
                        QStringLiteral(SOLIDPANE_GUARD)});
    shell.start();
    QVERIFY(shell.waitForReadyRead(10000));
    bool ok = false;
    const qint64 guard = shell.readLine().trimmed().toLongLong(&ok);
    QVERIFY(ok && guard > 0);
    QVERIFY(processExists(guard));
    QVERIFY(shell.waitForFinished(10000));
    // The shell ends after about 1 s and this waits at most 8 s more, well before the input closes
    // at 15 s, so the end of input cannot make the test pass.
    QTRY_VERIFY_WITH_TIMEOUT(!processExists(guard), 8000);

    // Named as the child of a process that is not its parent, it will not start.
    const Run wrongParent = runGuard({"--parent", "1"}, {requestLine(1, m_cube)});
    // This has to come first: a guard that never started leaves the exit code at -1, which would
    // satisfy the next check.
    QVERIFY(wrongParent.finished);
    QVERIFY(wrongParent.exitCode != 0);
    QVERIFY(wrongParent.answers.isEmpty());
}

// The guiless main creates a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestGuard)
#include "tst_guard.moc"
