// A step in the preview host as the screen shows it, with the real plugin
// file: the file shown stays on screen until the next file's model is drawn,
// through steps made in a row and drops; past the hold's cap the next view's
// background and its "Loading" text show.

#include "fixtures.h"
#include "framecapture.h"
#include "host/viewerbase.h"
#include "host/viewerplugininterface.h"
#include "malformed.h"
#include "pluginfile.h"
#include "pluginhost.h"
#include "previewbrowser.h"
#include "previewtheme.h"
#include "previewwindow.h"
#include "screengrab.h"
#include "themerows.h"

#include <algorithm>

#include <QMimeData>
#include <QOpenGLWidget>
#include <QPointer>
#include <QScopeGuard>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

namespace {

using previewtheme::Theme;

using screenpixels::onScreen;

// How many pixels of two pictures of one size differ.
int differingPixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return a.width() * a.height() + b.width() * b.height();
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += (a.pixel(x, y) & RGB_MASK) != (b.pixel(x, y) & RGB_MASK);
    return count;
}


// The content area as the screen shows it, taken every few milliseconds and
// at each frame of the window's 3D views, each picture marked with whether the
// window had said by then that the hosted viewer's frame is on screen.
class ScreenRecord : public QObject
{
public:
    struct Shot
    {
        qint64 ms;
        bool framed;
        QImage image;
        QPointer<QOpenGLWidget> swapped;  // the view whose frame this shot was taken at
        bool swappedContent = false;      // that frame showed more than one colour
    };
    QList<Shot> shots;

    explicit ScreenRecord(PreviewWindow &window) : m_window(window)
    {
        connect(&window, &PreviewWindow::viewerFramed, this, [this] { m_framed = true; });
        // A view is watched from before its first frame.
        qApp->installEventFilter(this);
        m_tick.setInterval(5);
        connect(&m_tick, &QTimer::timeout, this, [this] { take(); });
        m_clock.start();
        m_tick.start();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Polish)
            if (auto *view = qobject_cast<QOpenGLWidget *>(watched))
                watch(view);
        return QObject::eventFilter(watched, event);
    }

private:
    void watch(QOpenGLWidget *view)
    {
        if (!m_watched.contains(view)) {
            m_watched << view;
            connect(view, &QOpenGLWidget::frameSwapped, this, [this, view] { take(view); });
        }
    }
    void take(QOpenGLWidget *swapped = nullptr)
    {
        // The views of a viewer made since the last picture give theirs too.
        for (QOpenGLWidget *view : m_window.findChildren<QOpenGLWidget *>())
            watch(view);
        shots.append({m_clock.elapsed(), m_framed, onScreen(m_window.viewerParent()), swapped,
                      swapped && FrameCapture::hasContent(FrameCapture::swappedFrame(swapped))});
    }

    PreviewWindow &m_window;
    QTimer m_tick;
    QElapsedTimer m_clock;
    QList<QPointer<QOpenGLWidget>> m_watched;
    bool m_framed = false;
};

void dropOn(QWidget *window, const QString &path)
{
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    const QPoint centre = window->rect().center();
    QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    QDropEvent drop(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &drop);
}

} // namespace

class TestPreviewStep : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void stepKeepsThePictureUntilTheNextFrame_data();
    void stepKeepsThePictureUntilTheNextFrame();
    void pastTheCapTheNextViewShowsItsBackground_data();
    void pastTheCapTheNextViewShowsItsBackground();
    void screenshotOfAPlayingModelShowsItsSceneTree();
    void statusLineSaysReadingUntilTheOutcome_data();
    void statusLineSaysReadingUntilTheOutcome();

private:
    // A window stepping through this test's plugin's viewers.
    struct Stepping
    {
        PreviewWindow window;
        QString out, err;
        QTextStream outStream{&out}, errStream{&err};
        PreviewBrowser browser;
        QSignalSpy framed{&window, &PreviewWindow::viewerFramed};

        Stepping(ViewerPluginInterface &factory, const PluginFile &plugin, int holdMs)
            : browser(window, factory, plugin,
                      PreviewBrowser::Start{previewtheme::themeOf(QApplication::palette()), 0, {}, QSize(480, 360),
                                            true, holdMs},
                      outStream, errStream)
        {
        }
        // Opens `file` and waits until the browser shows it.
        bool open(const QString &file)
        {
            QSignalSpy opened(&browser, &PreviewBrowser::opened);
            browser.open(file);
            return (!opened.isEmpty() || opened.wait(30000)) && opened.first().first().toBool();
        }
        // Opens `file` and waits until its model is on screen and has stopped changing.
        bool openShown(const QString &file)
        {
            if (!open(file))
                return false;
            window.show();
            if (!QTest::qWaitForWindowExposed(&window) || !waitFramed())
                return false;
            QApplication::setActiveWindow(&window);
            QTest::qWait(300);
            framed.clear();
            return true;
        }
        bool waitFramed() { return !framed.isEmpty() || framed.wait(60000); }
        void press(int key) { QTest::keyClick(window.viewer()->focusWidget(), Qt::Key(key)); }
    };

    QString file(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    std::unique_ptr<PluginFile> m_plugin;
    ViewerPluginInterface *m_factory = nullptr;
};

void TestPreviewStep::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The plugin with its guard in a folder of this test's, its sidebar shown:
    // the held picture has widgets and a 3D view.
    const QString plugin = copyPluginFolder(SOLIDPANE_PLUGIN, m_dir.filePath("plugin"));
    QVERIFY(!plugin.isEmpty());
    QSettings(m_dir.filePath("plugin/solidpane.ini"), QSettings::IniFormat).setValue("sidebar_visible", true);
    m_plugin = std::make_unique<PluginFile>(plugin);
    QString error;
    QVERIFY2(m_plugin->readMetadata(&error), qPrintable(error));
    m_factory = m_plugin->factory(&error);
    QVERIFY2(m_factory, qPrintable(error));

    // Two models that look nothing alike, and between them in "slow" a file
    // the guard reads for longer than the test looks.
    QDir dir(m_dir.path());
    QVERIFY(dir.mkpath("quick") && dir.mkpath("slow"));
    for (const char *folder : {"quick", "slow"}) {
        QVERIFY(!fixtures::writeAsciiStlCube(file(QString("%1/1-cube.stl").arg(folder))).isEmpty());
        QVERIFY(!fixtures::writeGltfWithCameras(file(QString("%1/3-assembly.gltf").arg(folder))).isEmpty());
    }
    // A chunk length past the end sends the 3DS reader seeking for ever.
    QVERIFY(!malformed::writeOpeningNoise(file("slow/2-hang.3ds"), 7).isEmpty());
}

void TestPreviewStep::cleanupTestCase()
{
    QApplication::setPalette(previewtheme::palette(Theme::Light));
}

void TestPreviewStep::stepKeepsThePictureUntilTheNextFrame_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("move"); // "key", "two keys": the first to a file still loading, "drop"
    QTest::newRow("step key") << "quick" << "key";
    QTest::newRow("steps in a row over a file still loading") << "slow" << "two keys";
    QTest::newRow("dropped file") << "quick" << "drop";
}

void TestPreviewStep::stepKeepsThePictureUntilTheNextFrame()
{
    QFETCH(QString, folder);
    QFETCH(QString, move);
    // A cap longer than any load: only the next model's frame ends the hold.
    Stepping s(*m_factory, *m_plugin, 60000);
    QVERIFY(s.openShown(file(folder + "/1-cube.stl")));
    const QImage before = onScreen(s.window.viewerParent());
    QVERIFY(FrameCapture::hasContent(before));
    const QPointer<ViewerBase> first = s.window.viewer();

    QPointer<ViewerBase> between;
    {
        ScreenRecord record(s.window);
        if (move == "drop") {
            dropOn(&s.window, file(folder + "/3-assembly.gltf"));
        } else {
            s.press(Qt::Key_Right);
            if (move == "two keys") {
                QTRY_VERIFY(s.window.viewer() != first);
                between = s.window.viewer();
                QTest::qWait(50);
                s.press(Qt::Key_Right);
            }
        }
        // The title changes at once; the old viewer is off screen, one still
        // loading gone.
        QTRY_COMPARE(s.browser.currentFile(), file(folder + "/3-assembly.gltf"));
        QVERIFY(s.window.windowTitle().startsWith("3-assembly.gltf"));
        QVERIFY(!first || !first->isVisible());
        QVERIFY(!between);
        // The next view draws its model under the held picture; the old
        // viewer goes once it has.
        QVERIFY(s.waitFramed());
        QTRY_VERIFY(!first);
        QTest::qWait(50);

        // The frame in which the next view first shows its model is the one
        // announced: the held picture gives way within it, not a frame later.
        const QList<QOpenGLWidget *> nextViews = s.window.viewer()->findChildren<QOpenGLWidget *>();
        const auto firstModelFrame =
            std::find_if(record.shots.cbegin(), record.shots.cend(), [&](const ScreenRecord::Shot &shot) {
                return nextViews.contains(shot.swapped.data()) && shot.swappedContent;
            });
        QVERIFY(firstModelFrame != record.shots.cend());
        QVERIFY(FrameCapture::swappedFrameHasContent(nextViews.first()));
        QVERIFY2(firstModelFrame->framed, qPrintable(QString("at %1 ms").arg(firstModelFrame->ms)));
        if (move != "two keys") {
            // Judged ahead, the file loads before anything is drawn under the
            // picture: the next view's first frame already shows its model.
            const auto firstFrame =
                std::find_if(record.shots.cbegin(), record.shots.cend(),
                             [&](const ScreenRecord::Shot &shot) { return nextViews.contains(shot.swapped.data()); });
            QCOMPARE(firstFrame, firstModelFrame);
        }

        int held = 0;
        for (const ScreenRecord::Shot &shot : std::as_const(record.shots)) {
            if (shot.framed) {
                // From here the next model.
                QVERIFY2(FrameCapture::hasContent(shot.image) && differingPixels(shot.image, before) > 0,
                         qPrintable(QString("at %1 ms").arg(shot.ms)));
            } else {
                QVERIFY2(differingPixels(shot.image, before) == 0,
                         qPrintable(QString("at %1 ms: %2 pixels of another picture")
                                        .arg(shot.ms)
                                        .arg(differingPixels(shot.image, before))));
                ++held;
            }
        }
        QVERIFY(held > 0);
        QVERIFY(record.shots.last().framed);
    }
    QVERIFY(!s.window.holdsPicture());
    QVERIFY2(s.err.isEmpty(), qPrintable(s.err));
}

void TestPreviewStep::pastTheCapTheNextViewShowsItsBackground_data()
{
    themerows::addRows();
}

void TestPreviewStep::pastTheCapTheNextViewShowsItsBackground()
{
    const Theme theme = themerows::applyRow();
    const QRgb background = previewtheme::palette(theme).color(QPalette::Window).rgb() & RGB_MASK;
    constexpr int capMs = 1000;
    Stepping s(*m_factory, *m_plugin, capMs);
    QVERIFY(s.openShown(file("slow/1-cube.stl")));
    const QImage before = onScreen(s.window.viewerParent());

    ScreenRecord record(s.window);
    QElapsedTimer waited;
    waited.start();
    s.press(Qt::Key_Right);
    QTRY_COMPARE(s.browser.currentFile(), file("slow/2-hang.3ds"));
    QVERIFY(s.window.windowTitle().startsWith("2-hang.3ds"));
    QTRY_VERIFY_WITH_TIMEOUT(!s.window.holdsPicture(), 2 * capMs);
    QVERIFY(waited.elapsed() >= capMs * 95 / 100);
    QTest::qWait(100);

    // Until the cap the old picture, then the view's background with its text.
    int held = 0;
    for (const ScreenRecord::Shot &shot : std::as_const(record.shots)) {
        if (shot.ms < capMs * 9 / 10) {
            QVERIFY2(differingPixels(shot.image, before) == 0, qPrintable(QString("at %1 ms").arg(shot.ms)));
            ++held;
        }
    }
    QVERIFY(held > 0);
    const QImage after = onScreen(s.window.viewerParent());
    QCOMPARE(screenpixels::dominantColour(after) & RGB_MASK, background);
    QVERIFY(FrameCapture::hasContent(after));
    QWidget *panel = nullptr;
    for (QWidget *widget : s.window.viewer()->findChildren<QWidget *>())
        if (qstrcmp(widget->metaObject()->className(), "StatusPanel") == 0)
            panel = widget;
    QVERIFY(panel && panel->isVisible());
    QVERIFY(!s.framed.count());
    // The view's own frame is its background alone, read either way.
    QOpenGLWidget *view = s.window.viewer()->findChild<QOpenGLWidget *>();
    QVERIFY(view);
    QVERIFY(!FrameCapture::hasContent(FrameCapture::swappedFrame(view)));
    QVERIFY(!FrameCapture::swappedFrameHasContent(view));
}

void TestPreviewStep::screenshotOfAPlayingModelShowsItsSceneTree()
{
    // The sidebar fills its scene tree just after the model's first frames;
    // the picture of a model that keeps playing is taken once it has.
    const QString sample = fixtures::writeSampleAssemblyGltf(file("sample.gltf"));
    QVERIFY(!sample.isEmpty());
    Stepping s(*m_factory, *m_plugin, 0);
    QVERIFY(s.open(sample));
    s.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s.window));
    s.window.resize(960, 900); // the whole sidebar in view
    FrameCapture capture(&s.window, s.window.viewer(), 60000);
    QSignalSpy captured(&capture, &FrameCapture::captured);
    capture.start();
    QVERIFY(captured.wait(60000));
    const QImage shot = captured.first().first().value<QImage>();

    auto *tree = s.window.viewer()->findChild<QTreeWidget *>("treeWidget_scene");
    QVERIFY(tree && tree->isVisible() && tree->topLevelItemCount() > 0);
    // The tree as the window shows it now, and in the picture.
    const QRect area(tree->mapTo(&s.window, QPoint(0, 0)), tree->size());
    const QImage now = FrameCapture::pictureOnScreen(&s.window).copy(area).convertToFormat(QImage::Format_RGB32);
    const QImage inShot = shot.copy(area).convertToFormat(QImage::Format_RGB32);
    // The rows' pixels: what stands out from the tree's background.
    QImage background(now.size(), QImage::Format_RGB32);
    background.fill(now.pixel(now.width() - 1, now.height() - 1));
    const int rows = differingPixels(now, background);
    const int differing = differingPixels(inShot, now);
    QVERIFY2(rows > 200 && differing < rows / 4,
             qPrintable(QString("%1 of the tree's %2 row pixels differ").arg(differing).arg(rows)));
}

void TestPreviewStep::statusLineSaysReadingUntilTheOutcome_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("read"); // accepted for reading, or refused before
    QTest::addColumn<QString>("outcome");
    QTest::newRow("shown") << "quick/1-cube.stl" << true << "Loaded 1-cube.stl";
    QTest::newRow("refused by the early check") << "quick/empty.stl" << false << "Could not load empty.stl";
    // The guard gives up on it at its time limit.
    QTest::newRow("refused after the read")
        << "slow/2-hang.3ds" << true << "Could not load 2-hang.3ds: Failed to load 3D model";
}

void TestPreviewStep::statusLineSaysReadingUntilTheOutcome()
{
    QFETCH(QString, name);
    QFETCH(bool, read);
    QFETCH(QString, outcome);
    QVERIFY(QFile(file("quick/empty.stl")).open(QIODevice::WriteOnly));
    QSettings ini(m_dir.filePath("plugin/solidpane.ini"), QSettings::IniFormat);
    ini.setValue("guard_time_limit_seconds", 2);
    ini.sync();
    const auto keepLimit = qScopeGuard([&ini] {
        ini.remove("guard_time_limit_seconds");
        ini.sync();
    });

    Stepping s(*m_factory, *m_plugin, 0);
    QVERIFY(s.open(file(name)));
    s.window.show();
    if (read) {
        const QString reading = "Reading " + QFileInfo(name).fileName();
        QCOMPARE(s.window.statusText(), reading);
        if (name.contains("hang")) {
            QTest::qWait(1000);
            QCOMPARE(s.window.statusText(), reading);
        }
        QVERIFY(s.waitFramed());
    }
    QCOMPARE(s.window.statusText(), outcome);
}

QTEST_MAIN(TestPreviewStep)
#include "tst_previewstep.moc"
