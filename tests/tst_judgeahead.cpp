// Judging ahead through the viewer the host makes: the files its option
// record names under "adjacent_files" are judged at idle priority once its own
// file's first frame and its progressive frames are on screen, as far as
// their size lets them; a larger one is read when it is shown. Deleting the
// viewer, as a step to the next file does, ends their reads.

#include "fixtures.h"
#include "f3dwidget.h"
#include "guardedload.h"
#include "guardfixture.h"
#include "host/viewerbase.h"
#include "host/viewoptions.h"
#include "solidpane.h"
#include "testlog.h"

#include <QBoxLayout>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// One viewer in a window of its own, loaded as the host loads it; shown by the caller.
struct Pane
{
    ViewOptions options;
    QWidget window;
    SolidPane *pane = nullptr;
    F3DWidget *view = nullptr;
};

std::unique_ptr<Pane> loadPane(const QString &file, const QStringList &adjacent)
{
    auto loaded = std::make_unique<Pane>();
    loaded->options.record()->path = file;
    if (!adjacent.isEmpty())
        loaded->options.record()->properties.insert("adjacent_files", adjacent);
    auto *column = new QVBoxLayout(&loaded->window);
    loaded->pane = new SolidPane(&loaded->window, &guardfixture::client());
    column->addWidget(loaded->pane);
    skimo::ViewerAccess::record(loaded->pane)->options = &loaded->options;
    skimo::ViewerAccess::record(loaded->pane)->loadStart = skimo::monotonicNanoseconds();
    skimo::ViewerAccess::load(loaded->pane, skimo::ViewerAccess::record(loaded->pane)->layout, nullptr);
    loaded->view = loaded->pane->findChild<F3DWidget *>();
    loaded->window.resize(640, 480);
    return loaded;
}

} // namespace

class TestJudgeAhead : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void viewerJudgesItsNeighboursUntilDeleted_data();
    void viewerJudgesItsNeighboursUntilDeleted();
    void judgingWaitsForTheProgressiveFrames_data();
    void judgingWaitsForTheProgressiveFrames();
    void largerNeighbourWaitsForItsStep_data();
    void largerNeighbourWaitsForItsStep();
    void boundFromTheShownFile_data();
    void boundFromTheShownFile();

private:
    QString iniPath() const { return QCoreApplication::applicationDirPath() + "/solidpane.ini"; }

    QTemporaryDir m_dir;
    guardfixture::Files m_files;
};

void TestJudgeAhead::initTestCase()
{
    QVERIFY(m_dir.isValid());
    testlog::install();
    m_files = guardfixture::write(m_dir.path());
    QVERIFY(m_files.written());
}

void TestJudgeAhead::init()
{
    // The guard beside the test program, with its defaults.
    QFile::remove(iniPath());
    GuardClientTestAccess::forgetVerdicts();
    testlog::lines.clear();
}

void TestJudgeAhead::cleanupTestCase()
{
    QFile::remove(iniPath());
}

void TestJudgeAhead::viewerJudgesItsNeighboursUntilDeleted_data()
{
    QTest::addColumn<bool>("named");
    QTest::newRow("named in the record") << true;
    QTest::newRow("no such key") << false;
}

void TestJudgeAhead::viewerJudgesItsNeighboursUntilDeleted()
{
    QFETCH(bool, named);
    std::unique_ptr<Pane> shown = loadPane(m_files.cube, named ? QStringList{m_files.hang} : QStringList());
    QVERIFY(shown->view);
    QSignalSpy loaded(shown->view, &F3DWidget::sigLoaded);
    shown->window.show();
    QVERIFY(loaded.wait(30000));

    if (!named) {
        QTest::qWait(200);
        QCOMPARE(GuardClientTestAccess::soonCount(), 0);
        QVERIFY(GuardClientTestAccess::isIdle());
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(GuardClientTestAccess::soonCount(), 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(GuardClientTestAccess::isReading(), 10000);
    const qint64 busy = GuardClientTestAccess::processId();
    // Read at the lowest priority, by every thread of its guard.
    const guardfixture::Scheduling ahead = guardfixture::schedulingOf(busy);
    QVERIFY2(ahead.allLowest(), qPrintable(QString("%1 of %2 threads").arg(ahead.lowest).arg(ahead.threads)));
    delete static_cast<QWidget *>(shown->pane);
    QCOMPARE(GuardClientTestAccess::soonCount(), 0);
    QVERIFY(GuardClientTestAccess::isIdle());
    QTRY_VERIFY_WITH_TIMEOUT(guardfixture::processGone(busy), guardfixture::idleGuardEndMs);
}

void TestJudgeAhead::judgingWaitsForTheProgressiveFrames_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("framesBefore"); // at least this many frames on screen before
    QTest::newRow("no progressive frames") << QByteArray() << 0;
    // Eight frames converge (the first among them); the ninth is the last.
    QTest::newRow("temporal anti-aliasing") << QByteArray("display_antialiasing_mode=taa\n") << 8;
}

void TestJudgeAhead::judgingWaitsForTheProgressiveFrames()
{
    QFETCH(QByteArray, ini);
    QFETCH(int, framesBefore);
    QVERIFY(!fixtures::writeBytes(iniPath(), ini).isEmpty());
    std::unique_ptr<Pane> shown = loadPane(m_files.cube, {m_files.hang});
    QVERIFY(shown->view);

    // For each frame on screen after the load: whether the neighbour was sent by then.
    bool wasLoaded = false;
    QList<bool> judgedAtFrame;
    connect(shown->view, &F3DWidget::sigLoaded, this, [&] { wasLoaded = true; });
    connect(shown->view, &QOpenGLWidget::frameSwapped, this, [&] {
        if (wasLoaded)
            judgedAtFrame << (GuardClientTestAccess::soonCount() == 1);
    });
    shown->window.show();
    QTRY_VERIFY_WITH_TIMEOUT(judgedAtFrame.contains(true), 30000);
    const int before = int(judgedAtFrame.indexOf(true));
    QVERIFY2(before >= framesBefore, qPrintable(QString("judged after %1 frames").arg(before)));
    if (framesBefore == 0)
        QCOMPARE(before, 0);
}

void TestJudgeAhead::largerNeighbourWaitsForItsStep_data()
{
    QTest::addColumn<int>("triangles");
    QTest::addColumn<bool>("ahead");
    // Next to a small file, what the guard reads in about its fixed cost of a
    // read is judged ahead (4 MB), a larger file (10 MB) is not.
    QTest::newRow("within the bound") << 80000 << true;
    QTest::newRow("beyond the bound") << 200000 << false;
}

void TestJudgeAhead::largerNeighbourWaitsForItsStep()
{
    QFETCH(int, triangles);
    QFETCH(bool, ahead);
    const QString neighbour = fixtures::writeBinaryStlGrid(m_dir.filePath(QString("grid-%1.stl").arg(triangles)), triangles);
    QVERIFY(!neighbour.isEmpty());
    QCOMPARE(QFileInfo(neighbour).size() <= alwaysAheadBytes, ahead);

    std::unique_ptr<Pane> shown = loadPane(m_files.cube, {neighbour});
    QVERIFY(shown->view);
    QSignalSpy loaded(shown->view, &F3DWidget::sigLoaded);
    QSignalSpy framesDone(shown->view, &F3DWidget::sigFramesDone);
    shown->window.show();
    QVERIFY(loaded.wait(30000));
    const int readsBefore = GuardClientTestAccess::readCount();
    QTRY_VERIFY_WITH_TIMEOUT(!framesDone.isEmpty(), 10000);
    if (ahead) {
        QTRY_COMPARE_WITH_TIMEOUT(GuardClientTestAccess::readCount(), readsBefore + 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(GuardClientTestAccess::soonCount(), 0, 20000);
    } else {
        QTest::qWait(300);
        QCOMPARE(GuardClientTestAccess::soonCount(), 0);
        QCOMPARE(GuardClientTestAccess::readCount(), readsBefore);
        QCOMPARE(testlog::linesWith("Not judged ahead").size(), 1);
    }
    QVERIFY(GuardClientTestAccess::isIdle());
    shown.reset();

    // The step: the neighbour shown, from the verdict found ahead or read now.
    const int readsAtStep = GuardClientTestAccess::readCount();
    std::unique_ptr<Pane> next = loadPane(neighbour, {});
    QVERIFY(next->view);
    QSignalSpy nextLoaded(next->view, &F3DWidget::sigLoaded);
    next->window.show();
    QVERIFY(nextLoaded.wait(30000));
    QCOMPARE(GuardClientTestAccess::readCount(), readsAtStep + (ahead ? 0 : 1));
}

void TestJudgeAhead::boundFromTheShownFile_data()
{
    QTest::addColumn<qint64>("shownBytes");
    QTest::addColumn<qint64>("readMs");
    QTest::addColumn<qint64>("shownMs");
    QTest::addColumn<qint64>("bound");
    const qint64 mb = 1000000;
    QTest::newRow("four times the read") << 50 * mb << qint64(250) << qint64(1000) << 200 * mb;
    QTest::newRow("not read") << 50 * mb << qint64(0) << qint64(1000) << 50 * mb;
    QTest::newRow("shown no slower than read") << 50 * mb << qint64(1000) << qint64(900) << 50 * mb;
    QTest::newRow("a small file") << qint64(1500) << qint64(120) << qint64(330) << alwaysAheadBytes;
    QTest::newRow("past the range") << std::numeric_limits<qint64>::max() / 2 << qint64(1) << qint64(1000)
                                    << std::numeric_limits<qint64>::max();
}

void TestJudgeAhead::boundFromTheShownFile()
{
    QFETCH(qint64, shownBytes);
    QFETCH(qint64, readMs);
    QFETCH(qint64, shownMs);
    QFETCH(qint64, bound);
    QCOMPARE(aheadBoundBytes(shownBytes, readMs, shownMs), bound);
}

QTEST_MAIN(TestJudgeAhead)
#include "tst_judgeahead.moc"
