// The 3D view on a real OpenGL context (Xvfb + llvmpipe): engine lifecycle,
// painting on request, loading with its probe and fallbacks, path aliases.

#include "f3dlib.h"
#include "f3dwidget.h"
#include "fixtures.h"
#include "guardfixture.h"
#include "loadedview.h"
#include "pathalias.h"

#include <f3d/log.h>

#include <QDir>
#include <QDirIterator>
#include <QOpenGLContext>
#include <QPointer>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class CountingWidget : public F3DWidget
{
public:
    using F3DWidget::F3DWidget;
    int paints = 0;

protected:
    void paintGL() override
    {
        ++paints;
        F3DWidget::paintGL();
    }
};

// A visible top-level window holding one view.
struct Window
{
    std::shared_ptr<TestReader> reads = std::make_shared<TestReader>();
    QWidget frame;
    CountingWidget *view;
    Window() : view(new CountingWidget(&frame, &guardfixture::client(), reads))
    {
        frame.resize(480, 360);
        view->setGeometry(0, 0, 480, 360);
    }
};

// Moves `view` into the top-level `window` and shows both.
void moveInto(QWidget &window, QWidget *view)
{
    window.resize(320, 240);
    view->setParent(&window);
    view->setGeometry(0, 0, 320, 240);
    window.show();
    view->show();
}

bool differsFromBackground(const QImage &image)
{
    if (image.isNull())
        return false;
    const QRgb corner = image.pixel(2, 2);
    const QRgb centre = image.pixel(image.width() / 2, image.height() / 2);
    return centre != corner;
}

QStringList aliasFiles()
{
    QStringList files;
    const QString root = f3d::workaround::tempAliasRoot();
    if (!root.isEmpty())
        files = QDir(root).entryList(QDir::Files);
    return files;
}

} // namespace

class TestF3DWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void loadsAndPaintsACube();
    void newContextReloadsTheFile();
    void staleDeferredLoadDoesNothing();
    void loadRejects_data();
    void loadRejects();
    void shownWithoutLoadCreatesNoEngine();
    void otherFormatsLoad_data();
    void otherFormatsLoad();
    void nonAsciiFolderAndUpperCaseSuffix();
    void aliasMadeWhenOnlyTheAliasIsReadable();
    void aliasRemovedWhenNotReadable();
    void aliasFolderMustBePrivate_data();
    void aliasFolderMustBePrivate();
    void aliasNamesSkipExistingFiles();
    void stepRetryWithForcedReader_data();
    void stepRetryWithForcedReader();
    void failedAddReportsLoadFailure();
    void libraryMessagesReachTheLog();
    void progressiveFrames_data();
    void progressiveFrames();
    void idleWidgetPaintsNothing();
    void uiScaleBeforeEngineIsAppliedLater();
    void loadPathHelpers_data();
    void loadPathHelpers();

private:
    QTemporaryDir m_dir;
    QString m_cube;
};

void TestF3DWidget::initTestCase()
{
    guardfixture::switchOff();
    QVERIFY(m_dir.isValid());
    // Aliases and the private fallback folder go into this test's own folder.
    QVERIFY(QDir(m_dir.path()).mkpath("tmp") && QDir(m_dir.path()).mkpath("cache"));
    qputenv("TMPDIR", QFile::encodeName(m_dir.filePath("tmp")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(m_dir.filePath("cache")));
    m_cube = fixtures::writeAsciiStlCube(m_dir.filePath("cube.stl"));
    QVERIFY(!m_cube.isEmpty());
    testlog::install();
}

void TestF3DWidget::init()
{
    testlog::lines.clear();
}

void TestF3DWidget::loadsAndPaintsACube()
{
    auto window = std::make_unique<Window>();
    QSignalSpy loaded(window->view, &F3DWidget::sigLoaded);
    QSignalSpy errors(window->view, &F3DWidget::sigError);
    QVERIFY(window->view->load(m_cube, {}));
    window->frame.show();
    QVERIFY(loaded.wait(30000));
    QTest::qWait(200);
    QCOMPARE(loaded.count(), 1);
    QCOMPARE(errors.count(), 0);
    QVERIFY(differsFromBackground(window->view->grabFramebuffer()));

    const QStringList own = testlog::lines.filter("[SolidPane]");
    QVERIFY(!own.filter("f3d version").isEmpty());
    for (const QString &line : testlog::lines)
        QVERIFY2(line.startsWith("[SolidPane]"), qPrintable(line));
    QVERIFY(testlog::lines.filter("[F3D] [error]").isEmpty());

    testlog::lines.clear();
    window.reset(); // engine destroyed with its context current
    QVERIFY2(testlog::lines.filter("[F3D] [error]").isEmpty(), qPrintable(testlog::lines.join('\n')));
    QVERIFY(!testlog::lines.filter(QRegularExpression("^\\[SolidPane\\] ~ ")).isEmpty());
}

void TestF3DWidget::newContextReloadsTheFile()
{
    Window first;
    QSignalSpy loaded(first.view, &F3DWidget::sigLoaded);
    QVERIFY(first.view->load(m_cube, {}));
    first.frame.show();
    QVERIFY(loaded.wait(30000));
    // Guarded: a new context may be made at the address the old one had.
    const QPointer<QOpenGLContext> oldContext = first.view->context();
    QVERIFY(oldContext);

    // Moving to another top-level window gives the widget a new context.
    QWidget second;
    moveInto(second, first.view);
    QVERIFY(loaded.wait(30000));
    QCOMPARE(loaded.count(), 2);
    QVERIFY(oldContext.isNull());
    QVERIFY(first.view->context() && first.view->context()->isValid());
    QVERIFY(differsFromBackground(first.view->grabFramebuffer()));
    QVERIFY(testlog::lines.filter("[F3D] [error]").isEmpty());
}

void TestF3DWidget::staleDeferredLoadDoesNothing()
{
    Window first;
    QSignalSpy loaded(first.view, &F3DWidget::sigLoaded);
    QSignalSpy errors(first.view, &F3DWidget::sigError);
    QVERIFY(first.view->load(m_cube, {}));
    // Shown, the view schedules its load; moved before that load runs, it gets
    // a new context and schedules another. Only the newer one may load.
    first.frame.show();
    QWidget second;
    moveInto(second, first.view);
    QVERIFY(loaded.wait(30000));
    QTest::qWait(500);
    QCOMPARE(loaded.count(), 1);
    QCOMPARE(errors.count(), 0);
    QCOMPARE(first.reads->adds, 1);
    QVERIFY(differsFromBackground(first.view->grabFramebuffer()));
}

void TestF3DWidget::loadRejects_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("empty file") << fixtures::writeBytes(m_dir.filePath("empty.stl"), QByteArray());
    QDir(m_dir.path()).mkpath("folder.stl");
    QTest::newRow("directory") << m_dir.filePath("folder.stl");
    QTest::newRow("missing") << m_dir.filePath("missing.stl");
    QTest::newRow("garbage with a known suffix")
        << fixtures::writeBytes(m_dir.filePath("garbage.stl"), QByteArray(4000, '\x9c'));
    QTest::newRow("unknown suffix") << fixtures::writeBytes(m_dir.filePath("notes.xyz123"), "solid x");
}

void TestF3DWidget::loadRejects()
{
    QFETCH(QString, path);
    Window window;
    QSignalSpy loaded(window.view, &F3DWidget::sigLoaded);
    QSignalSpy errors(window.view, &F3DWidget::sigError);
    QVERIFY(!window.view->load(path, {}));
    window.frame.show();
    QTest::qWait(300);
    QCOMPARE(loaded.count(), 0);
    QCOMPARE(errors.count(), 0);
    QVERIFY(aliasFiles().isEmpty());
}

void TestF3DWidget::shownWithoutLoadCreatesNoEngine()
{
    Window window;
    QSignalSpy loaded(window.view, &F3DWidget::sigLoaded);
    QSignalSpy errors(window.view, &F3DWidget::sigError);
    window.frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window.frame));
    QTest::qWait(200);
    QCOMPARE(loaded.count() + errors.count(), 0);
    QVERIFY(!window.view->getOption("ui.axis").isValid()); // no engine to ask
}

void TestF3DWidget::otherFormatsLoad_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("volume");
    QTest::newRow("obj") << fixtures::writeObjCube(m_dir.filePath("cube.obj")) << false;
    QTest::newRow("ply points") << fixtures::writePlyPointCloud(m_dir.filePath("points.ply")) << false;
    QTest::newRow("metaimage") << fixtures::writeMetaImageVolume(m_dir.filePath("ball.mha")) << true;
    QTest::newRow("step") << fixtures::writeStepBox(m_dir.filePath("box.step")) << false;
    QTest::newRow("gltf") << fixtures::writeGltfWithCameras(m_dir.filePath("cameras.gltf")) << false;
}

void TestF3DWidget::otherFormatsLoad()
{
    QFETCH(QString, path);
    QFETCH(bool, volume);
    Window window;
    QSignalSpy loaded(window.view, &F3DWidget::sigLoaded);
    QSignalSpy errors(window.view, &F3DWidget::sigError);
    QVERIFY(window.view->load(path, {}));
    QCOMPARE(window.view->isVolumeFile(), volume);
    window.frame.show();
    QVERIFY2(loaded.wait(30000), qPrintable(testlog::lines.join('\n')));
    QCOMPARE(errors.count(), 0);
    if (volume)
        window.view->setOption("model.volume.enable", "true");
    QTest::qWait(100);
    QVERIFY(differsFromBackground(window.view->grabFramebuffer()));
}

void TestF3DWidget::nonAsciiFolderAndUpperCaseSuffix()
{
    const QString folder = m_dir.filePath(QString::fromUtf8("mod\xc3\xa8les \xc3\xbc"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = fixtures::writeAsciiStlCube(folder + QString::fromUtf8("/W\xc3\xbcrfel.STL"));
    QVERIFY(!path.isEmpty());
    Window window;
    QSignalSpy loaded(window.view, &F3DWidget::sigLoaded);
    QVERIFY(window.view->load(path, {}));
    window.frame.show();
    QVERIFY(loaded.wait(30000));
    QVERIFY(differsFromBackground(window.view->grabFramebuffer()));
    // The library reads such paths here, so no alias was needed.
    QVERIFY(aliasFiles().isEmpty());
}

void TestF3DWidget::aliasMadeWhenOnlyTheAliasIsReadable()
{
    const QString folder = m_dir.filePath(QString::fromUtf8("\xc3\xa9t\xc3\xa9"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = fixtures::writeAsciiStlCube(folder + "/Cube.STL");
    auto window = std::make_unique<Window>();
    // Stands for a library that cannot open non-ASCII paths.
    window->reads->supportsPath = [](const QString &candidate) {
        return std::all_of(candidate.begin(), candidate.end(), [](QChar c) { return c.unicode() < 0x80; });
    };
    QSignalSpy loaded(window->view, &F3DWidget::sigLoaded);
    QVERIFY(window->view->load(path, {}));
    QCOMPARE(aliasFiles(), QStringList{"skimo_f3d_00.stl"});
    window->frame.show();
    QVERIFY(loaded.wait(30000));
    QVERIFY(differsFromBackground(window->view->grabFramebuffer()));

    window.reset();
    QVERIFY(aliasFiles().isEmpty());
}

void TestF3DWidget::aliasRemovedWhenNotReadable()
{
    const QString path = fixtures::writeAsciiStlCube(m_dir.filePath(QString::fromUtf8("\xc3\xa4.stl")));
    Window window;
    window.reads->supportsPath = [](const QString &) { return false; };
    QVERIFY(!window.view->load(path, {}));
    QVERIFY(aliasFiles().isEmpty());
}

void TestF3DWidget::aliasFolderMustBePrivate_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("foreignOwner");
    QTest::newRow("writable by others") << 0777 << false;
    QTest::newRow("writable by the group") << 0770 << false;
    QTest::newRow("owned by another user") << 0700 << true;
}

void TestF3DWidget::aliasFolderMustBePrivate()
{
    QFETCH(int, mode);
    QFETCH(bool, foreignOwner);
    if (foreignOwner && geteuid() != 0)
        QSKIP("only root can give a folder to another user");

    QTemporaryDir tmp(m_dir.filePath("shared-XXXXXX"));
    const QByteArray previous = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    const QString shared = tmp.filePath("Skimo/autodel");
    QVERIFY(QDir().mkpath(shared));
    QVERIFY(::chmod(QFile::encodeName(shared).constData(), mode_t(mode)) == 0);
    if (foreignOwner)
        QVERIFY(::chown(QFile::encodeName(shared).constData(), 65534, 65534) == 0);

    const QString root = f3d::workaround::tempAliasRoot();
    const QString alias = f3d::workaround::createAsciiAlias(m_cube);
    qputenv("TMPDIR", previous);

    QVERIFY(!root.isEmpty());
    QVERIFY2(!root.startsWith(tmp.path()), qPrintable(root));
    QCOMPARE(root, QDir::cleanPath(m_dir.filePath("cache/Skimo/autodel")));
    QVERIFY(alias.startsWith(root));
    QVERIFY(QDir(shared).entryList(QDir::Files).isEmpty());
    QVERIFY(QFile::remove(alias));

    // The folder made in the shared place is owner-only.
    struct stat info {};
    QVERIFY(::stat(QFile::encodeName(f3d::workaround::tempAliasRoot()).constData(), &info) == 0);
    QCOMPARE(int(info.st_mode & 0777), 0700);
}

void TestF3DWidget::aliasNamesSkipExistingFiles()
{
    const QString root = f3d::workaround::tempAliasRoot();
    for (const char *name : {"skimo_f3d_00.stl", "skimo_f3d_01.stl", "skimo_f3d_02.stl"})
        QVERIFY(!fixtures::writeBytes(QDir(root).filePath(name), "keep").isEmpty());
    const QString alias = f3d::workaround::createAsciiAlias(m_cube);
    QCOMPARE(QFileInfo(alias).fileName(), QString("skimo_f3d_03.stl"));
    QFile existing(QDir(root).filePath("skimo_f3d_01.stl"));
    QVERIFY(existing.open(QIODevice::ReadOnly));
    QCOMPARE(existing.readAll(), QByteArray("keep"));
    for (const QString &file : aliasFiles())
        QVERIFY(QFile::remove(QDir(root).filePath(file)));

    const QString bare = fixtures::writeBytes(m_dir.filePath("README"), "text");
    const QString noSuffix = f3d::workaround::createAsciiAlias(bare);
    QCOMPARE(QFileInfo(noSuffix).fileName(), QString("skimo_f3d_00"));
    QVERIFY(QFile::remove(noSuffix));
    QVERIFY(f3d::workaround::createAsciiAlias(m_dir.filePath("missing.stl")).isEmpty());
}

void TestF3DWidget::stepRetryWithForcedReader_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("forcedReaderWorks");
    QTest::addColumn<int>("adds");
    QTest::newRow("forced reader reads it") << "retry.step" << true << 2;
    QTest::newRow("forced reader fails too") << "retry.step" << false << 2;
    // An upper-case suffix is tried once more through an alias.
    QTest::newRow("then the alias fails too") << "Retry.STEP" << false << 4;
}

void TestF3DWidget::stepRetryWithForcedReader()
{
    QFETCH(QString, name);
    QFETCH(bool, forcedReaderWorks);
    QFETCH(int, adds);
    const QString path = fixtures::writeStepBox(m_dir.filePath(name));
    Window window;
    // Stands for a STEP file that only the explicitly named reader reads.
    window.reads->duringAdd = [&](const QString &, const std::optional<std::string> &reader) {
        if (!forcedReaderWorks || reader != std::optional<std::string>("STEP"))
            throw std::runtime_error("no reader could read it");
    };
    QSignalSpy loaded(window.view, &F3DWidget::sigLoaded);
    QSignalSpy errors(window.view, &F3DWidget::sigError);
    QVERIFY(window.view->load(path, {})); // STEP files skip the probe
    window.frame.show();
    const int attempts = adds / 2;
    if (forcedReaderWorks) {
        QVERIFY(loaded.wait(30000));
        QCOMPARE(errors.count(), 0);
        QCOMPARE(window.view->getOption("scene.force_reader").toString(), QString("STEP"));
        QVERIFY(differsFromBackground(window.view->grabFramebuffer()));
    } else {
        QVERIFY(errors.wait(30000));
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.first().first().toString(), QString("Failed to load 3D model"));
        QCOMPARE(loaded.count(), 0);
        QCOMPARE(testlog::lines.filter("[SolidPane] Retry loading STEP with forced reader failed: no reader could read it path:").size(),
                 attempts);
        QVERIFY(aliasFiles().isEmpty());
    }
    QCOMPARE(window.reads->adds, adds);
    QCOMPARE(testlog::lines.filter("[SolidPane] Error loading model: no reader could read it path:").size(), attempts);
    QCOMPARE(testlog::lines.filter("[SolidPane] Retry loading via alias:").size(), attempts - 1);
}

void TestF3DWidget::failedAddReportsLoadFailure()
{
    // The probe is told to trust the suffix, so the failure shows when the file is added.
    const QString path = fixtures::writeBytes(m_dir.filePath("broken.stl"), QByteArray(4000, '\x9c'));
    Window window;
    QSignalSpy loaded(window.view, &F3DWidget::sigLoaded);
    QSignalSpy errors(window.view, &F3DWidget::sigError);
    QVERIFY(window.view->load(path, {"--scene.skip_content_check=1"}));
    window.frame.show();
    QVERIFY(errors.wait(30000));
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.first().first().toString(), QString("Failed to load 3D model"));
    QCOMPARE(loaded.count(), 0);
    QCOMPARE(testlog::lines.filter(QRegularExpression("^\\[SolidPane\\] Error loading model: .* path: \".*broken.stl\"$")).size(), 1);
}

void TestF3DWidget::libraryMessagesReachTheLog()
{
    Window window;
    QSignalSpy loaded(window.view, &F3DWidget::sigLoaded);
    QVERIFY(window.view->load(m_cube, {}));
    window.frame.show();
    QVERIFY(loaded.wait(30000));

    // The library warns when a clip is chosen in a file without animations.
    testlog::lines.clear();
    QVERIFY(window.view->setAnimationSelection(1));
    QCOMPARE(testlog::lines.filter(QRegularExpression("^\\[SolidPane\\] \\[F3D\\] \\[warn\\] \"Animation indices")).size(), 1);

    using Level = f3d::log::VerboseLevel;
    testlog::lines.clear();
    f3d::log::print(Level::ERROR, "  broken thing \n");
    f3d::log::print(Level::WARN, "   ");
    f3d::log::print(Level::INFO, "information");
    f3d::log::print(Level::DEBUG, "details");
    QCOMPARE(testlog::lines, QStringList{"[SolidPane] [F3D] [error] \"broken thing\""});
}

void TestF3DWidget::progressiveFrames_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("paints");
    QTest::newRow("taa") << "taa" << 9;
    QTest::newRow("TAA is not taa") << "TAA" << 1;
    QTest::newRow("fxaa") << "fxaa" << 1;
}

void TestF3DWidget::progressiveFrames()
{
    QFETCH(QString, mode);
    QFETCH(int, paints);
    Window window;
    QSignalSpy loaded(window.view, &F3DWidget::sigLoaded);
    QVERIFY(window.view->load(m_cube, {}));
    window.frame.show();
    QVERIFY(loaded.wait(30000));
    window.view->setOption("render.effect.antialiasing.mode", mode);
    QCOMPARE(window.view->getOption("render.effect.antialiasing.mode").toString(), mode);
    QTest::qWait(1500);

    window.view->paints = 0;
    window.view->setUIScale(1.0); // one render request
    QTRY_COMPARE_WITH_TIMEOUT(window.view->paints, paints, 10000);
    QTest::qWait(500);
    QCOMPARE(window.view->paints, paints);
}

void TestF3DWidget::idleWidgetPaintsNothing()
{
    Window window;
    QSignalSpy loaded(window.view, &F3DWidget::sigLoaded);
    QVERIFY(window.view->load(m_cube, {}));
    window.frame.show();
    QVERIFY(loaded.wait(30000));
    QTest::qWait(500);
    window.view->paints = 0;
    QTest::qWait(2000);
    QCOMPARE(window.view->paints, 0);
}

void TestF3DWidget::uiScaleBeforeEngineIsAppliedLater()
{
    Window window;
    window.view->setUIScale(1.75);
    QVERIFY(!window.view->getOption("ui.scale").isValid());
    QSignalSpy loaded(window.view, &F3DWidget::sigLoaded);
    QVERIFY(window.view->load(m_cube, {}));
    window.frame.show();
    QVERIFY(loaded.wait(30000));
    QCOMPARE(window.view->getOption("ui.scale").toDouble(), 1.75);
    // The start options are in place.
    QCOMPARE(window.view->getOption("ui.axis").toBool(), true);
    QCOMPARE(window.view->getOption("render.grid.enable").toBool(), true);
    QCOMPARE(window.view->getOption("model.color.opacity").toDouble(), 1.0);
    QCOMPARE(window.view->getOption("ui.animation_progress").toString(), QString("none"));
    QCOMPARE(window.view->getOption("scene.animation.indices").value<std::vector<int>>(), std::vector<int>{-1});
}

void TestF3DWidget::loadPathHelpers_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("step");
    QTest::addColumn<bool>("alias");
    QTest::newRow("plain") << "/data/model.stl" << false << false;
    QTest::newRow("upper-case suffix") << "/data/model.STL" << false << true;
    QTest::newRow("STEP") << "/data/part.STEP" << true << true;
    QTest::newRow("Step") << "/data/part.Step" << true << true;
    QTest::newRow("stp") << "/data/part.stp" << true << false;
    QTest::newRow("non-ASCII folder") << QString::fromUtf8("/d\xc3\xa4ta/model.stl") << false << true;
    QTest::newRow("upper-case folder only") << "/DATA/Model.obj" << false << false;
    QTest::newRow("no suffix") << "/data/model" << false << false;
}

void TestF3DWidget::loadPathHelpers()
{
    QFETCH(QString, path);
    QFETCH(bool, step);
    QFETCH(bool, alias);
    QCOMPARE(isStepFile(path), step);
    QCOMPARE(needsAsciiAlias(path), alias);
}

QTEST_MAIN(TestF3DWidget)
#include "tst_f3dwidget.moc"
