// The 3D view with its guard, on a real context and the real guard program: a
// file reaches the widget's context only after the guard read it, and only
// the way the guard read it; while the guard reads, the GUI keeps running, the
// engine is made (and for a large file draws its first frame unseen) and the
// view shows its background, with a Loading text after a moment; a refusal ends as a failed load, with its reason in the log; the
// files the host may show next are judged once the view's own has ended.

#include "fixtures.h"
#include "guardclient.h"
#include "guardfixture.h"
#include "loadedview.h"
#include "malformed.h"
#include "statuspanel.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <memory>
#include <sys/stat.h>

namespace {

using testlog::linesWith;

// A shown window with one view that has loaded (or tried to load) `file`.
struct Shown
{
    QWidget frame;
    F3DWidget *view;
    std::unique_ptr<QSignalSpy> loaded;
    std::unique_ptr<QSignalSpy> errors;
    bool accepted = false;

    explicit Shown(const QString &file, const QStringList &args = {}, const QStringList &adjacent = {})
        : view(new F3DWidget(&frame, &guardfixture::client()))
    {
        frame.resize(320, 240);
        view->setGeometry(0, 0, 320, 240);
        loaded = std::make_unique<QSignalSpy>(view, &F3DWidget::sigLoaded);
        errors = std::make_unique<QSignalSpy>(view, &F3DWidget::sigError);
        view->setAdjacentFiles(adjacent);
        accepted = view->load(file, args);
        frame.show();
    }
    bool ended(int timeoutMs) const
    {
        QDeadlineTimer deadline(timeoutMs);
        while (loaded->isEmpty() && errors->isEmpty() && !deadline.hasExpired())
            QTest::qWait(10);
        return !loaded->isEmpty() || !errors->isEmpty();
    }
    StatusPanel *loadingText() const { return view->findChild<StatusPanel *>(); }
};

// The view's framebuffer as it was last painted, read without painting it again.
QImage framebufferAsPainted(F3DWidget &view)
{
    view.makeCurrent();
    const QSize size = view.size() * view.devicePixelRatio();
    QImage pixels(size, QImage::Format_RGBA8888);
    view.context()->functions()->glReadPixels(0, 0, size.width(), size.height(), GL_RGBA, GL_UNSIGNED_BYTE,
                                              pixels.bits());
    view.doneCurrent();
    return pixels;
}

bool oneColour(const QImage &image)
{
    const QImage pixels = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x)
            if ((pixels.pixel(x, y) & RGB_MASK) != (pixels.pixel(0, 0) & RGB_MASK))
                return false;
    return true;
}

} // namespace

class TestF3DWidgetGuard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void shownThroughTheGuard();
    void refusalEndsAsAFailedLoad_data();
    void refusalEndsAsAFailedLoad();
    void waitsWithoutFreezing();
    void firstFrameIsPreparedWhileWaiting_data();
    void firstFrameIsPreparedWhileWaiting();
    void anotherFileOrAGoneViewEndsTheWait();
    void onlyTheGuardsWayIsTried_data();
    void onlyTheGuardsWayIsTried();
    void withoutAGuardNothingIsRead();
    void fileChangedAfterTheVerdictIsJudgedAgain_data();
    void fileChangedAfterTheVerdictIsJudgedAgain();
    void loadReadsNothingOfTheFile_data();
    void loadReadsNothingOfTheFile();
    void refusalFromMemorySaysSo();
    void adjacentFilesAreJudgedOnceTheFileEnds_data();
    void adjacentFilesAreJudgedOnceTheFileEnds();
    void goneViewEndsItsJudgingAhead();

private:
    QString fakeGuard(const QByteArray &way);

    QTemporaryDir m_dir;
    QString m_cube;
    QString m_hang;
};

void TestF3DWidgetGuard::initTestCase()
{
    QVERIFY(m_dir.isValid());
    testlog::install();
    const guardfixture::Files files = guardfixture::write(m_dir.path());
    QVERIFY(files.written());
    m_cube = files.cube;
    m_hang = files.hang;
}

void TestF3DWidgetGuard::init()
{
    testlog::lines.clear();
    guardfixture::client().configure(guardfixture::settingsFor(QStringLiteral(SOLIDPANE_GUARD)));
    GuardClientTestAccess::forgetVerdicts();
}

// A stand-in guard that answers every request as read the way `way` names.
QString TestF3DWidgetGuard::fakeGuard(const QByteArray &way)
{
    return guardfixture::writeProgram(m_dir.filePath("guard-" + way),
                                      "#!/bin/sh\necho ready\n"
                                      "while IFS= read -r line; do\n"
                                      "  id=$(printf '%s\\n' \"$line\" | cut -f2)\n"
                                      "  printf 'read\\t%s\\tway=" + way + "\\n' \"$id\"\n"
                                      "done\n");
}

void TestF3DWidgetGuard::shownThroughTheGuard()
{
    const int starts = GuardClientTestAccess::startCount();
    {
        Shown shown(m_cube);
        QVERIFY(shown.accepted);
        QVERIFY(shown.ended(30000));
        QCOMPARE(shown.loaded->count(), 1);
        QCOMPARE(shown.errors->count(), 0);
    }
    QVERIFY(linesWith("Reading without the guard").isEmpty());
    QVERIFY(GuardClientTestAccess::startCount() >= starts);

    // The second preview of the unchanged file takes the remembered verdict at
    // once: no Loading text is ever made.
    Shown again(m_cube);
    QVERIFY(again.ended(30000));
    QCOMPARE(again.loaded->count(), 1);
    QVERIFY(!again.loadingText());
}

void TestF3DWidgetGuard::refusalEndsAsAFailedLoad_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("timeLimitSeconds");
    QTest::addColumn<qint64>("memoryLimitMiB");
    QTest::addColumn<QString>("reason");

    const QString off = malformed::writeOverclaimingOff(m_dir.filePath("huge.off"), 100000000000LL);
    const QString garbage = fixtures::writeBytes(m_dir.filePath("garbage.stl"), "no mesh here");
    QTest::newRow("a reader that never returns") << m_hang << QStringList() << 2 << qint64(0)
                                                 << "\"time limit of 2 s exceeded\"";
    QTest::newRow("a reader that asks for too much memory")
        << off << QStringList() << 30 << qint64(1024) << "\"memory limit of 1024 MiB exceeded\"";
    QTest::newRow("the library refuses")
        << garbage << QStringList{"--scene.skip_content_check=1"} << 30 << qint64(0)
        << "\"the library could not read it: failed to load scene\"";
}

void TestF3DWidgetGuard::refusalEndsAsAFailedLoad()
{
    QFETCH(QString, file);
    QFETCH(QStringList, args);
    QFETCH(int, timeLimitSeconds);
    QFETCH(qint64, memoryLimitMiB);
    QFETCH(QString, reason);
    guardfixture::client().configure(guardfixture::settingsFor(QStringLiteral(SOLIDPANE_GUARD), timeLimitSeconds, memoryLimitMiB));

    Shown shown(file, args);
    // A refusal that comes within load's wait for the guard's check (a fast
    // refusal on a busy machine) ends the load there; else the deferred load fails.
    if (shown.accepted) {
        QVERIFY(shown.ended(timeLimitSeconds * 1000 + 15000));
        QCOMPARE(shown.loaded->count(), 0);
        QCOMPARE(shown.errors->count(), 1);
        QCOMPARE(shown.errors->at(0).at(0).toString(), QStringLiteral("Failed to load 3D model"));
    }
    const QStringList lines = linesWith("Guard refused the file:");
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines[0], QStringLiteral("[SolidPane] Guard refused the file: %1 path: \"%2\"").arg(reason, file));
    // The refusal replaced the Loading text.
    QVERIFY(!shown.loadingText() || !shown.loadingText()->title().startsWith("Loading"));

    // The view is still usable: the next file shows.
    QVERIFY(shown.view->load(m_cube, {}));
    QTRY_COMPARE_WITH_TIMEOUT(shown.loaded->count(), 1, 30000);
}

void TestF3DWidgetGuard::waitsWithoutFreezing()
{
    guardfixture::client().configure(guardfixture::settingsFor(QStringLiteral(SOLIDPANE_GUARD), 4));
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(20);

    Shown shown(m_hang);
    QVERIFY(shown.accepted);
    QTRY_VERIFY_WITH_TIMEOUT(shown.loadingText() && shown.loadingText()->isVisible(), 3000);
    QCOMPARE(shown.loadingText()->title(), QStringLiteral("Loading hang.3ds"));
    QVERIFY(shown.loadingText()->geometry() == shown.view->rect());
    // Made while the guard reads, and showing nothing that looks like a model;
    // the text stands on the view's background colour.
    QVERIFY(F3DWidgetTestAccess::hasEngine(*shown.view));
    QVERIFY(oneColour(shown.view->grabFramebuffer()));
    const std::vector<double> background =
        shown.view->getOption("render.background.color").value<std::vector<double>>();
    QCOMPARE(background.size(), size_t(3));
    QCOMPARE(shown.loadingText()->background().rgb(),
             QColor::fromRgbF(float(background[0]), float(background[1]), float(background[2])).rgb());
    QVERIFY(F3DWidgetTestAccess::loadPending(*shown.view));
    QVERIFY(shown.loaded->isEmpty() && shown.errors->isEmpty());
    const int ticksWhileWaiting = ticks;
    QTest::qWait(500);
    QVERIFY2(ticks - ticksWhileWaiting >= 5, "the event loop keeps running while the guard reads");

    QVERIFY(shown.ended(20000));
    QCOMPARE(shown.errors->count(), 1);
    QCOMPARE(shown.loadingText()->title(), QStringLiteral("hang.3ds"));
}

void TestF3DWidgetGuard::firstFrameIsPreparedWhileWaiting_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("drawnAhead");
    QTest::addColumn<bool>("replaced"); // another file is loaded before the verdict
    // The same hang, with enough bytes after it to be worth drawing ahead of.
    const QString large = malformed::writeOpeningNoise(m_dir.filePath("large-hang.3ds"), 7, 17 * 1024 * 1024);
    QTest::newRow("small file, refused") << m_hang << false << false;
    QTest::newRow("large file, refused") << large << true << false;
    QTest::newRow("large file, replaced while waiting") << large << true << true;
    // Added more slowly after a drawn frame than the frame gains.
    const QString huge = malformed::writeOpeningNoise(m_dir.filePath("huge-hang.3ds"), 7, 65 * 1024 * 1024);
    QTest::newRow("very large file, refused") << huge << false << false;
}

void TestF3DWidgetGuard::firstFrameIsPreparedWhileWaiting()
{
    QFETCH(QString, file);
    QFETCH(bool, drawnAhead);
    QFETCH(bool, replaced);
    guardfixture::client().configure(guardfixture::settingsFor(QStringLiteral(SOLIDPANE_GUARD), 3));
    QStringList signalsSeen;
    QWidget frame;
    frame.resize(320, 240);
    auto *view = new F3DWidget(&frame, &guardfixture::client());
    view->setGeometry(0, 0, 320, 240);
    connect(view, &F3DWidget::sigLoaded, [&] { signalsSeen << "loaded"; });
    connect(view, &F3DWidget::sigLoadFailed, [&] { signalsSeen << "load failed"; });
    connect(view, &F3DWidget::sigError, [&](const QString &message) { signalsSeen << "error: " + message; });
    QVERIFY(view->load(file, {}));
    frame.show();

    // Long before the guard's time limit ends the read, the engine's first
    // frame has made the programs and framebuffers of its passes, axis and
    // background (the engine alone makes one program and a few framebuffers);
    // for a small file that waits for the verdict.
    QTRY_VERIFY_WITH_TIMEOUT(F3DWidgetTestAccess::hasEngine(*view), 10000);
    if (drawnAhead)
        QTRY_VERIFY_WITH_TIMEOUT(F3DWidgetTestAccess::glObjectsAlive(*view, gltracker::Kind::Program) > 1, 2000);
    else
        QTest::qWait(500);
    QVERIFY(!F3DWidgetTestAccess::judged(*view));
    QCOMPARE(F3DWidgetTestAccess::glObjectsAlive(*view, gltracker::Kind::Program) > 1, drawnAhead);
    QVERIFY(signalsSeen.isEmpty());
    // An empty scene draws without a word from the library.
    QCOMPARE(linesWith("[F3D]"), QStringList());
    // What was drawn is not shown: the view holds its background.
    const QImage painted = framebufferAsPainted(*view);
    QVERIFY(oneColour(painted));
    const std::vector<double> background = view->getOption("render.background.color").value<std::vector<double>>();
    QCOMPARE(background.size(), size_t(3));
    QCOMPARE(painted.pixelColor(0, 0).rgb(),
             QColor::fromRgbF(float(background[0]), float(background[1]), float(background[2])).rgb());

    if (replaced) {
        QVERIFY(view->load(m_cube, {}));
        QTRY_VERIFY_WITH_TIMEOUT(!signalsSeen.isEmpty(), 30000);
        QTest::qWait(200);
        QCOMPARE(signalsSeen, QStringList{"loaded"});
        QVERIFY(!oneColour(view->grabFramebuffer()));
        return;
    }
    // The refusal ends the load as it did before anything was drawn ahead.
    QTRY_VERIFY_WITH_TIMEOUT(!signalsSeen.isEmpty(), 20000);
    QCOMPARE(signalsSeen, (QStringList{"load failed", "error: Failed to load 3D model"}));
    StatusPanel *status = view->findChild<StatusPanel *>();
    QVERIFY(status && status->isVisible());
    QCOMPARE(status->title(), QFileInfo(file).fileName());
    QCOMPARE(linesWith("Guard refused the file:").size(), 1);
}

void TestF3DWidgetGuard::anotherFileOrAGoneViewEndsTheWait()
{
    // The guard would read for 30 s; the next file must not wait for it.
    {
        Shown shown(m_hang);
        QTest::qWait(300);
        QVERIFY(shown.view->load(m_cube, {}));
        QVERIFY(shown.ended(10000));
        QCOMPARE(shown.loaded->count(), 1);
        QCOMPARE(shown.errors->count(), 0);
    }
    {
        auto gone = std::make_unique<Shown>(m_hang);
        QTest::qWait(300);
        gone.reset();
    }
    Shown next(m_cube);
    GuardClientTestAccess::forgetVerdicts();
    QVERIFY(next.ended(10000));
    QCOMPARE(next.loaded->count(), 1);
}

void TestF3DWidgetGuard::onlyTheGuardsWayIsTried_data()
{
    QTest::addColumn<QByteArray>("way");
    QTest::addColumn<bool>("shows");
    QTest::newRow("as given") << QByteArray("direct") << true;
    // The STEP reader cannot read a mesh: had the view tried the file as given
    // after it, the cube would show.
    QTest::newRow("with the STEP reader forced") << QByteArray("step") << false;
}

void TestF3DWidgetGuard::onlyTheGuardsWayIsTried()
{
    QFETCH(QByteArray, way);
    QFETCH(bool, shows);
    guardfixture::client().configure(guardfixture::settingsFor(fakeGuard(way)));
    Shown shown(m_cube);
    QVERIFY(shown.ended(30000));
    QCOMPARE(shown.loaded->count(), shows ? 1 : 0);
    QCOMPARE(shown.errors->count(), shows ? 0 : 1);
    if (!shows)
        QCOMPARE(linesWith("Error loading model").size(), 1);
}

void TestF3DWidgetGuard::withoutAGuardNothingIsRead()
{
    // A guard that is not there judges nothing: the file is refused, and the
    // reason names the switch that reads without it.
    const QString missing = m_dir.filePath("no-guard-here");
    guardfixture::client().configure(guardfixture::settingsFor(missing));
    Shown shown(m_cube);
    QVERIFY(!shown.accepted);
    QVERIFY(!F3DWidgetTestAccess::hasEngine(*shown.view));
    const QStringList lines = linesWith("Guard refused the file:");
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].contains(QStringLiteral("no guard program at %1").arg(missing)), qPrintable(lines[0]));
    QVERIFY2(lines[0].contains("guard_enabled=false"), qPrintable(lines[0]));
    QVERIFY(linesWith("Reading without the guard").isEmpty());
}

void TestF3DWidgetGuard::fileChangedAfterTheVerdictIsJudgedAgain_data()
{
    QTest::addColumn<bool>("stillWritten"); // touched again and again, or replaced once
    QTest::addColumn<QString>("reason");
    QTest::newRow("replaced by a file that crashes its reader") << false << "\"ended by signal 11 (SIGSEGV)\"";
    QTest::newRow("still being written") << true << "\"the file changed while it was being read\"";
}

void TestF3DWidgetGuard::fileChangedAfterTheVerdictIsJudgedAgain()
{
    QFETCH(bool, stillWritten);
    QFETCH(QString, reason);
#ifdef SOLIDPANE_SANITIZED
    if (!stillWritten)
        QSKIP("AddressSanitizer reports the reader's fault and ends the guard with its own status");
#endif
    const guardfixture::SameSizePly ply = guardfixture::sameSizePly(m_dir.path());
    const QString file = fixtures::writeBytes(m_dir.filePath(stillWritten ? "written.ply" : "replaced.ply"), ply.good);
    QVERIFY(!file.isEmpty());

    // Still written: a guard that writes to the file each time it reads it
    // (whatever the scheduling, each verdict is of a file that changed since).
    if (stillWritten)
        guardfixture::client().configure(guardfixture::settingsFor(guardfixture::writeProgram(
            m_dir.filePath("guard-touching"),
            "#!/bin/sh\necho ready\n"
            "while IFS= read -r line; do\n"
            "  id=$(printf '%s\\n' \"$line\" | cut -f2)\n"
            "  touch '" + QFile::encodeName(file) + "'\n"
            "  printf 'read\\t%s\\tway=direct\\n' \"$id\"\n"
            "done\n")));

    // Accepted and judged while the view is not shown yet: the add waits for the show.
    QWidget frame;
    frame.resize(320, 240);
    auto *view = new F3DWidget(&frame, &guardfixture::client());
    view->setGeometry(0, 0, 320, 240);
    QSignalSpy loaded(view, &F3DWidget::sigLoaded);
    QSignalSpy errors(view, &F3DWidget::sigError);
    QVERIFY(view->load(file, {}));
    QTRY_VERIFY_WITH_TIMEOUT(F3DWidgetTestAccess::judged(*view), 30000);

    if (!stillWritten)
        QVERIFY(guardfixture::overwriteKeepingTimes(file, ply.crash));
    frame.show();
    QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty() || !errors.isEmpty(), 60000);
    QCOMPARE(loaded.count(), 0);
    QCOMPARE(errors.count(), 1);
    QVERIFY(!linesWith("File changed since the guard read it, reading it again:").isEmpty());
    const QStringList lines = linesWith("Guard refused the file:");
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].contains(reason), qPrintable(lines[0]));
}

void TestF3DWidgetGuard::loadReadsNothingOfTheFile_data()
{
    // Files as a download leaves them while it is still preallocated: a check
    // of their content reads all of them.
    QTest::addColumn<QString>("file");
    const qint64 size = 48 << 20;
    for (const char *suffix : {"stl", "dae", "fbx", "off", "3mf"}) {
        const QString path = m_dir.filePath(QStringLiteral("zeros.%1").arg(suffix));
        QFile zeros(path);
        QVERIFY(zeros.open(QIODevice::WriteOnly) && zeros.resize(size));
        QTest::newRow(qPrintable(QStringLiteral("zeros .%1").arg(suffix))) << path;
    }
    QByteArray noise(size, '\0');
    quint32 state = 7;
    for (char &byte : noise) {
        state = state * 1664525u + 1013904223u;
        byte = char(state >> 24);
    }
    QTest::newRow("random bytes .glb") << fixtures::writeBytes(m_dir.filePath("noise.glb"), noise);
}

void TestF3DWidgetGuard::loadReadsNothingOfTheFile()
{
    QFETCH(QString, file);
    // The guard is up, as it is after the first viewer.
    QVERIFY(Shown(m_cube).ended(30000));
    testlog::lines.clear();

    const auto bytesRead = [] {
        QFile io(QStringLiteral("/proc/self/io"));
        if (!io.open(QIODevice::ReadOnly))
            return qint64(-1);
        for (const QByteArray &line : io.readAll().split('\n'))
            if (line.startsWith("rchar: "))
                return line.mid(7).toLongLong();
        return qint64(-1);
    };
    const qint64 before = bytesRead();
    QVERIFY(before >= 0);
    Shown shown(file);
    const qint64 read = bytesRead() - before;
    QVERIFY2(read < (4 << 20), qPrintable(QStringLiteral("the host read %1 bytes").arg(read)));

    // Judged by the guard: refused, now or after the view was shown.
    if (shown.accepted) {
        QVERIFY(shown.ended(60000));
        QCOMPARE(shown.loaded->count(), 0);
    }
    QTRY_COMPARE_WITH_TIMEOUT(linesWith("Guard refused the file:").size(), 1, 60000);
}

void TestF3DWidgetGuard::refusalFromMemorySaysSo()
{
    const QString garbage = fixtures::writeBytes(m_dir.filePath("twice.stl"), "no mesh here");
    for (int i = 0; i < 2; ++i) {
        // The second is refused while `load` waits for the guard's check; so
        // may be the first, when the guard's answers all come within that wait.
        Shown shown(garbage, {"--scene.skip_content_check=1"});
        if (i == 1)
            QVERIFY(!shown.accepted);
        if (shown.accepted)
            QVERIFY(shown.ended(30000));
    }
    const QStringList lines = linesWith("Guard refused the file:");
    QCOMPARE(lines.size(), 2);
    QVERIFY2(!lines[0].endsWith("(remembered)"), qPrintable(lines[0]));
    QVERIFY2(lines[1].endsWith("(remembered)"), qPrintable(lines[1]));
}

QTEST_MAIN(TestF3DWidgetGuard)
#include "tst_f3dwidget_guard.moc"

void TestF3DWidgetGuard::adjacentFilesAreJudgedOnceTheFileEnds_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("shown"); // 1: accepted by load, 0: refused there, -1: either
    const QStringList skipCheck{QStringLiteral("--scene.skip_content_check=1")};
    QTest::newRow("shown") << m_cube << QStringList() << 1;
    QTest::newRow("shown with arguments") << m_cube << skipCheck << 1;
    QTest::newRow("refused by load") << fixtures::writeBytes(m_dir.filePath("notes.txt"), "not a model")
                                     << skipCheck << 0;
    // Its refusal may come within the wait inside load (on one core it often does).
    QTest::newRow("refused by its read") << fixtures::writeBytes(m_dir.filePath("ahead-garbage.stl"), "no mesh here")
                                         << skipCheck << -1;
}

void TestF3DWidgetGuard::adjacentFilesAreJudgedOnceTheFileEnds()
{
    QFETCH(QString, file);
    QFETCH(QStringList, args);
    QFETCH(int, shown);
    // The next file, a file the view would refuse by its extension, and a
    // previous one whose read never ends, so that it is seen if it starts early.
    const QString next = fixtures::writeAsciiStlCube(m_dir.filePath("ahead-next.stl"));
    const QString text = fixtures::writeBytes(m_dir.filePath("ahead.txt"), "not a model");
    const int reads = GuardClientTestAccess::readCount();

    Shown view(file, args, {next, text, m_hang});
    if (shown >= 0)
        QCOMPARE(view.accepted, shown == 1);
    bool judgedEarly = false;
    QDeadlineTimer deadline(30000);
    while (view.accepted && !view.ended(0) && !deadline.hasExpired()) {
        judgedEarly = judgedEarly || GuardClientTestAccess::soonCount() > 0;
        QTest::qWait(1);
    }
    QVERIFY(!judgedEarly);
    QVERIFY(!view.accepted || view.ended(0));
    QTRY_COMPARE_WITH_TIMEOUT(GuardClientTestAccess::soonCount(), 1, 10000);
    QVERIFY(GuardClientTestAccess::isReading());
    // The file's own read, the next file's and the hung one's.
    QCOMPARE(GuardClientTestAccess::readCount(), reads + 3);

    // A step to the next file waits for no read: its verdict is remembered,
    // and the hung read goes on meanwhile.
    const qint64 busy = GuardClientTestAccess::processId();
    Shown stepped(next, args);
    QVERIFY(stepped.ended(30000));
    QCOMPARE(stepped.loaded->count(), 1);
    QCOMPARE(GuardClientTestAccess::readCount(), reads + 3);
    QCOMPARE(GuardClientTestAccess::processId(), busy);
}

void TestF3DWidgetGuard::goneViewEndsItsJudgingAhead()
{
    auto view = std::make_unique<Shown>(m_cube, QStringList(), QStringList{m_hang});
    QVERIFY(view->ended(30000));
    QTRY_VERIFY_WITH_TIMEOUT(GuardClientTestAccess::isReading(), 10000);
    QCOMPARE(GuardClientTestAccess::soonCount(), 1);
    const qint64 busy = GuardClientTestAccess::processId();

    // New neighbours for the view's next file end the old ones' reads.
    view->view->setAdjacentFiles({});
    QVERIFY(view->view->load(m_cube, {}));
    QCOMPARE(GuardClientTestAccess::soonCount(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(guardfixture::processGone(busy), guardfixture::idleGuardEndMs);

    view->view->setAdjacentFiles({m_hang});
    QVERIFY(view->view->load(m_cube, {}));
    QTRY_COMPARE_WITH_TIMEOUT(view->loaded->count(), 3, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(GuardClientTestAccess::isReading(), 10000);
    const qint64 again = GuardClientTestAccess::processId();
    view.reset();
    QCOMPARE(GuardClientTestAccess::soonCount(), 0);
    QVERIFY(GuardClientTestAccess::isIdle());
    QTRY_VERIFY_WITH_TIMEOUT(guardfixture::processGone(again), guardfixture::idleGuardEndMs);
}
