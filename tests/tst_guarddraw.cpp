// The guard judges the first frame as well as the read: a small file whose
// parts all show one mesh reads at once but takes far more memory and time to
// draw. The real guard program draws such a scene under lowered limits and
// refuses it with a drawing cause, and the 3D view says why in its own words;
// ordinary models are still read.

#include "f3dwidget.h"
#include "fixtures.h"
#include "guardclient.h"
#include "guardfixture.h"
#include "guardprotocol.h"
#include "loadrefusal.h"
#include "statuspanel.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using Kind = guardprotocol::Answer::Kind;
using Cause = guardprotocol::Answer::Cause;

namespace {

// The guard's verdict on `file` under the limits, or none when it gave none.
std::optional<guardprotocol::Answer> verdictOf(const QString &file, qint64 memoryLimitMiB, std::uint32_t timeLimitMs)
{
    guardprotocol::Request request;
    request.id = 1;
    request.path = QFile::encodeName(file).toStdString();
    request.timeLimitMs = timeLimitMs;
    QProcess guard;
    guard.setStandardErrorFile(QProcess::nullDevice());
    guard.start(QStringLiteral(SOLIDPANE_GUARD), {"--memory-limit-mib", QString::number(memoryLimitMiB)});
    if (!guard.waitForStarted())
        return std::nullopt;
    guard.write(QByteArray::fromStdString(guardprotocol::encode(request)));
    guard.closeWriteChannel();
    if (!guard.waitForFinished(120000)) {
        guard.kill();
        guard.waitForFinished();
        return std::nullopt;
    }
    for (const QByteArray &line : guard.readAllStandardOutput().split('\n'))
        if (auto answer = guardprotocol::decodeAnswer(line.toStdString()))
            if (answer->kind == Kind::Read || answer->kind == Kind::Refused)
                return answer;
    return std::nullopt;
}

} // namespace

class TestGuardDraw : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void guardJudgesTheFirstFrame_data();
    void guardJudgesTheFirstFrame();
    void viewSaysWhyTheDrawingIsRefused_data();
    void viewSaysWhyTheDrawingIsRefused();

private:
    QTemporaryDir m_dir;
    // 1,000 parts of one 20,000-triangle mesh: 20 M triangles to draw from a
    // file of 400 KB, read in a quarter of a second.
    QString m_heavy;
};

void TestGuardDraw::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_heavy = fixtures::writeGlbOfSharedMesh(m_dir.filePath("tiles.glb"), 1000, 20000);
    QVERIFY(!m_heavy.isEmpty());
    QVERIFY(QFileInfo(m_heavy).size() < 1000000);
}

void TestGuardDraw::guardJudgesTheFirstFrame_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<qint64>("memoryLimitMiB");
    QTest::addColumn<uint>("timeLimitMs");
    QTest::addColumn<int>("cause"); // of the refusal; -1: read

    QTest::newRow("a cube at the smallest limits")
        << fixtures::writeAsciiStlCube(m_dir.filePath("cube.stl")) << qint64(256) << 1000u << -1;
    QTest::newRow("a mesh of 1 M triangles at the smallest limits")
        << fixtures::writeBinaryStlGrid(m_dir.filePath("million.stl"), 1000000) << qint64(256) << 1000u << -1;
    // As many parts as make the guard draw them: their first frame fits.
    QTest::newRow("1,000 small parts, drawn")
        << fixtures::writeGlbOfSharedMesh(m_dir.filePath("cubes.glb"), 1000, 12) << qint64(512) << 20000u << -1;
    // At the smallest limit the frame's least cost is already more than is
    // left: refused before drawing, whatever the renderer would have taken.
    QTest::newRow("20 M triangles beyond the memory limit")
        << m_heavy << qint64(256) << 20000u << int(Cause::DrawingMemory);
    QTest::newRow("20 M triangles beyond the time limit")
        << m_heavy << qint64(4096) << 1000u << int(Cause::DrawingTime);
}

void TestGuardDraw::guardJudgesTheFirstFrame()
{
    QFETCH(QString, file);
    QFETCH(qint64, memoryLimitMiB);
    QFETCH(uint, timeLimitMs);
    QFETCH(int, cause);
    QVERIFY(!file.isEmpty());

    const std::optional<guardprotocol::Answer> verdict = verdictOf(file, memoryLimitMiB, timeLimitMs);
    QVERIFY2(verdict, "the guard answers");
    QVERIFY2(verdict->kind == (cause < 0 ? Kind::Read : Kind::Refused), verdict->reason.c_str());
    if (cause >= 0) {
        QCOMPARE(int(verdict->cause), cause);
        QVERIFY(!verdict->reason.empty());
    }
}

void TestGuardDraw::viewSaysWhyTheDrawingIsRefused_data()
{
    QTest::addColumn<qint64>("memoryLimitMiB");
    QTest::addColumn<int>("timeLimitSeconds");
    QTest::addColumn<QString>("message");

    QTest::newRow("memory") << qint64(256) << 30 << "Drawing it needs more than 256 MiB (guard_memory_limit_mib)";
    QTest::newRow("time") << qint64(4096) << 2 << "Drawing it took longer than 2 s (guard_time_limit_seconds)";
}

void TestGuardDraw::viewSaysWhyTheDrawingIsRefused()
{
    QFETCH(qint64, memoryLimitMiB);
    QFETCH(int, timeLimitSeconds);
    QFETCH(QString, message);
    guardfixture::client().configure(
        guardfixture::settingsFor(QStringLiteral(SOLIDPANE_GUARD), timeLimitSeconds, memoryLimitMiB));
    GuardClientTestAccess::forgetVerdicts();

    // Twice in a row: the guard that ended after its refusal is not asked again.
    for (int preview = 0; preview < 2; ++preview) {
        GuardClientTestAccess::forgetVerdicts();
        QWidget frame;
        frame.resize(480, 360);
        auto *view = new F3DWidget(&frame, &guardfixture::client());
        view->setGeometry(frame.rect());
        QSignalSpy loaded(view, &F3DWidget::sigLoaded);
        QSignalSpy errors(view, &F3DWidget::sigError);
        QVERIFY(view->load(m_heavy, {}));
        frame.show();
        QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty() || !loaded.isEmpty(), 60000);
        QCOMPARE(loaded.count(), 0);
        QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("Failed to load 3D model"));
        StatusPanel *panel = view->findChild<StatusPanel *>();
        QTRY_VERIFY_WITH_TIMEOUT(panel && panel->isVisible(), 5000);
        QCOMPARE(panel->message(), message);
        QCOMPARE(panel->title(), QFileInfo(m_heavy).fileName());
    }
}

QTEST_MAIN(TestGuardDraw)
#include "tst_guarddraw.moc"
