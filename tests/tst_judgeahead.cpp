// Judging ahead through the viewer the host makes: the files its option
// record names under "adjacent_files" are judged once its own file is shown,
// and deleting the viewer, as a step to the next file does, ends their reads.

#include "fixtures.h"
#include "f3dwidget.h"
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

class TestJudgeAhead : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void viewerJudgesItsNeighboursUntilDeleted_data();
    void viewerJudgesItsNeighboursUntilDeleted();

private:
    QString iniPath() const { return QCoreApplication::applicationDirPath() + "/solidpane.ini"; }

    QTemporaryDir m_dir;
};

void TestJudgeAhead::initTestCase()
{
    QVERIFY(m_dir.isValid());
    testlog::install();
    // The guard beside the test program, with its defaults.
    QFile::remove(iniPath());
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
    const guardfixture::Files files = guardfixture::write(m_dir.path());
    QVERIFY(files.written());

    ViewOptions options;
    options.record()->path = files.cube;
    if (named)
        options.record()->properties.insert("adjacent_files", QStringList{files.hang});
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *pane = new SolidPane(&window, &guardfixture::client());
    column->addWidget(pane);
    skimo::ViewerAccess::record(pane)->options = &options;
    skimo::ViewerAccess::record(pane)->loadStart = skimo::monotonicNanoseconds();
    GuardClientTestAccess::forgetVerdicts();
    skimo::ViewerAccess::load(pane, skimo::ViewerAccess::record(pane)->layout, nullptr);
    auto *view = pane->findChild<F3DWidget *>();
    QVERIFY(view);
    QSignalSpy loaded(view, &F3DWidget::sigLoaded);
    window.resize(640, 480);
    window.show();
    QVERIFY(loaded.wait(30000));

    if (!named) {
        QTest::qWait(200);
        QCOMPARE(GuardClientTestAccess::soonCount(), 0);
        QVERIFY(GuardClientTestAccess::isIdle());
        delete static_cast<QWidget *>(pane);
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(GuardClientTestAccess::soonCount(), 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(GuardClientTestAccess::isReading(), 10000);
    const qint64 busy = GuardClientTestAccess::processId();
    delete static_cast<QWidget *>(pane);
    QCOMPARE(GuardClientTestAccess::soonCount(), 0);
    QVERIFY(GuardClientTestAccess::isIdle());
    QTRY_VERIFY_WITH_TIMEOUT(guardfixture::processGone(busy), 5000);
}

QTEST_MAIN(TestJudgeAhead)
#include "tst_judgeahead.moc"
