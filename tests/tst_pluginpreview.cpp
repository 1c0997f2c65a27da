// One preview through the plugin file, with this test as the host: the option
// record and load start written into the viewer, loadImpl with the viewer's
// own layout and a tool bar layout, then the host's calls and the key path.

#include "fixtures.h"
#include "host/viewerbase.h"
#include "host/viewerplugininterface.h"
#include "host/viewoptions.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QLabel>
#include <QOpenGLWidget>
#include <QPluginLoader>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <algorithm>
#include <functional>

namespace {

// Filled by captureMessage() and shared by all tests. init() empties it, and a test clears it
// again to look at one phase only, such as the closing of a viewer.
QStringList logLines;
// Replaces Qt's message output, so messages are kept here instead of printed. Type and context are
// dropped, and tests can match on the text alone.
void captureMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    logLines << message;
}

// Compares one pixel near the corner with the centre pixel, which is enough to tell that something
// is drawn in the middle. A null image counts as not drawn, so the function can be polled before
// the first frame.
bool differsFromBackground(const QImage &image)
{
    if (image.isNull())
        return false;
    return image.pixel(2, 2) != image.pixel(image.width() / 2, image.height() / 2);
}

// The smallest rectangle around every pixel that is not the colour of the
// image's corner, the view's background; empty when there is none.
QRect modelBounds(const QImage &image)
{
    const QColor background = image.pixelColor(0, 0);
    // The limits start inside out, so the first model pixel sets all four, and right stays -1 if
    // there is none.
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The channel differences are added up and must exceed 12, which ignores slight
            // shading. Against 51,102,153 the pixel 55,106,157 differs by 12 and is background;
            // 56,106,157 differs by 13 and belongs to the model.
            if (qAbs(c.red() - background.red()) + qAbs(c.green() - background.green())
                    + qAbs(c.blue() - background.blue()) > 12) {
                left = qMin(left, x), right = qMax(right, x);
                top = qMin(top, y), bottom = qMax(bottom, y);
            }
        }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// How many 30-degree sectors of hue hold at least `least` clearly coloured pixels.
int hueSectors(const QImage &image, int least)
{
    // Maps a sector number from 0 to 11 to its pixel count; hue 45 falls in sector 45 / 30 = 1.
    QHash<int, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Pale and dark pixels are skipped because their hue says little, and greys have the
            // hue -1, which is no sector.
            if (c.hsvSaturationF() > 0.3 && c.valueF() > 0.15 && c.hsvHue() >= 0)
                ++counts[c.hsvHue() / 30];
        }
    // Iterating over the hash yields its values, the counts. A sector without coloured pixels has
    // no entry and is not counted.
    return int(std::count_if(counts.cbegin(), counts.cend(), [least](int n) { return n >= least; }));
}

// The name of every row of a tree, as its path from the top ("A/B/C"), depth first.
QStringList rowPaths(const QTreeWidget *tree)
{
    QStringList paths;
    // A lambda cannot name itself directly, so it calls itself through this std::function captured
    // by reference. Each row is added before its children, so a parent's path comes before theirs.
    std::function<void(const QTreeWidgetItem *, const QString &)> walk = [&](const QTreeWidgetItem *row,
                                                                            const QString &above) {
        const QString path = above.isEmpty() ? row->text(0) : above + '/' + row->text(0);
        paths << path;
        for (int i = 0; i < row->childCount(); ++i)
            walk(row->child(i), path);
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        walk(tree->topLevelItem(i), QString());
    return paths;
}

// The host's window: it records the keys that reach it from the viewer.
class HostWindow : public QWidget
{
public:
    QList<int> keys;

protected:
    // Qt passes a key press up to the parent widget while it is not accepted, so a key lands here
    // when the viewer left it alone. The base class is not called, so the key ends here.
    void keyPressEvent(QKeyEvent *event) override { keys << event->key(); }
};

// One viewer hosted as the host application does it.
struct Preview
{
    // Declared first because toolBar is created as its child. The window owns the tool bar and the
    // viewer through Qt's parent links.
    HostWindow window;
    QWidget *toolBar = new QWidget(&window);
    QHBoxLayout *toolLayout = new QHBoxLayout(toolBar);
    ViewOptions options;
    ViewerBase *viewer = nullptr;
    QSignalSpy *commands = nullptr;

    // Performs a whole load, so a test sees the outcome as soon as the object exists. The order is
    // fixed: path and ratio are filled in, the spy is connected and the record is set before the
    // load starts, since the load reports its state from within the call.
    Preview(ViewerPluginInterface *plugin, const QString &file, double dpr = 1.0, bool withToolBar = true)
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(toolBar);
        viewer = plugin->createViewer(&window);
        layout->addWidget(viewer, 1);
        window.resize(480, 400);
        options.record()->path = file;
        options.record()->dpr = dpr;
        commands = new QSignalSpy(viewer, &ViewerBase::sigCommand);
        ViewerBasePrivate *record = skimo::ViewerAccess::record(viewer);
        record->options = &options;
        // Start of the span that the viewer logs as elapsed time, so it is taken right before
        // loading.
        record->loadStart = skimo::monotonicNanoseconds();
        skimo::ViewerAccess::load(viewer, record->layout, withToolBar ? toolLayout : nullptr);
    }
    // Members are destroyed in reverse order, so options would go before window and the viewer in
    // it. Deleting the viewer here first keeps its pointer to options valid for its whole life.
    ~Preview()
    {
        delete commands;
        destroy();
    }
    // Closes the viewer but keeps the window, the tool bar and the recorded commands for later
    // checks. The pointer is reset so that the destructor can call this again; view() must not be
    // used afterwards.
    void destroy()
    {
        delete static_cast<QWidget *>(viewer);
        viewer = nullptr;
    }
    QOpenGLWidget *view() const { return viewer->findChild<QOpenGLWidget *>(); }
    // In the tool bar once loaded, else still the viewer's child.
    QToolButton *button() const { return window.findChild<QToolButton *>(); }
    // Returns true once the window is exposed and the view shows something in its centre. Each
    // poll grabs a frame, and drawing gets up to 30 seconds because the model may appear some time
    // after the window.
    bool showAndRender()
    {
        window.show();
        return QTest::qWaitForWindowExposed(&window)
            && QTest::qWaitFor([this] { return differsFromBackground(view()->grabFramebuffer()); }, 30000);
    }
    // The first argument of sigCommand is the command type. These tests use 0 for the load state,
    // with 1 for loaded and 2 for failed, and 7 for a message to show.
    QList<QVariantList> commandsOfType(int type) const
    {
        QList<QVariantList> found;
        for (const QVariantList &command : *commands)
            if (command.at(0).toInt() == type)
                found << command;
        return found;
    }
};

} // namespace

// Plays the host for a copy of the plugin that is loaded once and used by all tests. Each test
// builds a Preview, which creates a viewer and loads a file, and then checks the commands sent,
// the log, the widgets or the rendered picture. Settings a test needs must be in the INI file
// before its Preview is built. init() and cleanup() run around every data row, so neither log
// lines nor settings pass from one row to the next.
class TestPluginPreview : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void previewLoadsAndCloses_data();
    void previewLoadsAndCloses();
    void loadFailureIsReported_data();
    void loadFailureIsReported();
    void laterLoadErrorBecomesMessage();
    void withoutToolBarTheButtonIsHidden();
    void unboundToggleHasNoShortcut();
    void keysReachTheParentOnlyWhenUnbound_data();
    void keysReachTheParentOnlyWhenUnbound();
    void copyPutsTheViewOnTheClipboard();
    void themeColoursTheBackgroundAndIcon();
    void sampleStaysInViewInColour_data();
    void sampleStaysInViewInColour();
    void sampleShowsItsPartsInTheSceneTree();

private:
    // Points into the root object held by the loader; nothing here deletes it.
    ViewerPluginInterface *m_plugin = nullptr;
    QTemporaryDir m_dir;
    QString m_iniFile;
    QString m_cube;
    QString m_sample;
    QPluginLoader m_loader;
};

void TestPluginPreview::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir(m_dir.path()).mkpath("plugin") && QDir(m_dir.path()).mkpath("tmp"));
    // Set before the plugin is loaded, so that temporary files created through TMPDIR land in the
    // test's folder and vanish with it.
    qputenv("TMPDIR", QFile::encodeName(m_dir.filePath("tmp")));
    const QString pluginFile = m_dir.filePath("plugin/" + QFileInfo(SOLIDPANE_PLUGIN).fileName());
    QVERIFY(QFile::copy(SOLIDPANE_PLUGIN, pluginFile));
    // Its guard beside it, as it is installed.
    QVERIFY(QFile::copy(QFileInfo(SOLIDPANE_PLUGIN).dir().filePath("solidpane-guard"),
                        m_dir.filePath("plugin/solidpane-guard")));
    m_iniFile = m_dir.filePath("plugin/solidpane.ini");
    m_loader.setFileName(pluginFile);
    m_plugin = qobject_cast<ViewerPluginInterface *>(m_loader.instance());
    QVERIFY2(m_plugin, qPrintable(m_loader.errorString()));
    // The writer's result is used as the path, and an empty one means that the file could not be
    // written.
    m_cube = fixtures::writeAsciiStlCube(m_dir.filePath("cube.stl"));
    QVERIFY(!m_cube.isEmpty());
    m_sample = fixtures::writeSampleAssemblyGltf(m_dir.filePath("sample.gltf"));
    QVERIFY(!m_sample.isEmpty());
    // Installed last, so messages from the set-up still reach the normal output, where they help
    // if loading fails.
    qInstallMessageHandler(captureMessage);
}

void TestPluginPreview::init()
{
    logLines.clear();
}

void TestPluginPreview::cleanup()
{
    // Without this a changed key binding or hidden grid would carry over to the next test.
    // Removing a file that does not exist does no harm.
    QFile::remove(m_iniFile);
}

void TestPluginPreview::previewLoadsAndCloses_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<double>("dpr");
    QTest::addColumn<int>("buttonSide");
    QTest::addColumn<int>("iconSide");
    const QString dir = m_dir.path();
    // The files are written while the table is built, before any row runs; a failed write gives an
    // empty path, which the test checks first.
    QTest::newRow("STL cube") << fixtures::writeAsciiStlCube(dir + "/model.stl") << 1.0 << 30 << 20;
    QTest::newRow("animated glTF") << fixtures::writeAnimatedGltf(dir + "/moving.gltf") << 1.0 << 30 << 20;
    QTest::newRow("point cloud") << fixtures::writePlyPointCloud(dir + "/points.ply") << 1.0 << 30 << 20;
    QTest::newRow("ratio 1.5") << m_cube << 1.5 << 45 << 35;
    QTest::newRow("ratio 0 counts as 1") << m_cube << 0.0 << 30 << 20;
}

void TestPluginPreview::previewLoadsAndCloses()
{
    QFETCH(QString, file);
    QFETCH(double, dpr);
    QFETCH(int, buttonSide);
    QFETCH(int, iconSide);
    QVERIFY(!file.isEmpty());

    auto preview = std::make_unique<Preview>(m_plugin, file, dpr);
    // The load state arrives from inside loadImpl, with one elapsed-time line.
    QCOMPARE(preview->commands->size(), 1);
    QCOMPARE(preview->commands->first(), QVariantList({0, 1}));
    // The filter keeps lines containing this text, and exactly one is expected per successful
    // load.
    const QStringList elapsed = logLines.filter("[wnd] [timer] elapsed:");
    QCOMPARE(elapsed.size(), 1);
    QVERIFY2(QRegularExpression("^\\[wnd\\] \\[timer\\] elapsed: SolidPane\\(0x[0-9a-f]+\\) \\d+ ms$")
                 .match(elapsed.first())
                 .hasMatch(),
             qPrintable(elapsed.first()));
    QVERIFY(!logLines.filter(QRegularExpression("^\\[SolidPane\\] SolidPane\\(0x")).isEmpty());

    QToolButton *button = preview->button();
    QVERIFY(button);
    // Being in the layout shows that the button has moved from the viewer to the host's tool bar.
    QVERIFY(preview->toolLayout->indexOf(button) >= 0);
    QCOMPARE(button->toolTip(), QString("Sidebar (Tab)"));
    QVERIFY(button->autoRaise());
    // A click on the button must not take the keyboard focus from the 3D view, or the view's keys
    // would stop working.
    QCOMPARE(button->focusPolicy(), Qt::NoFocus);
    // Equal minimum and maximum sizes fix the button's size whatever the tool bar's layout would
    // prefer.
    QCOMPARE(button->minimumSize(), QSize(buttonSide, buttonSide));
    QCOMPARE(button->maximumSize(), QSize(buttonSide, buttonSide));
    QCOMPARE(button->iconSize(), QSize(iconSide, iconSide));
    QVERIFY(!button->icon().isNull());
    QVERIFY(button->text().isEmpty());

    QVERIFY(preview->showAndRender());
    QVERIFY(button->isVisible());
    // Still only the load state: rendering the model must not have sent an error message or a
    // second state.
    QCOMPARE(preview->commands->size(), 1);
    QVERIFY2(logLines.filter("[F3D] [error]").isEmpty(), qPrintable(logLines.join('\n')));

    // From here on the log holds only what closing the viewer prints.
    logLines.clear();
    preview->destroy();
    QVERIFY(!logLines.filter(QRegularExpression("^\\[SolidPane\\] ~ SolidPane\\(0x")).isEmpty());
    QVERIFY(!logLines.filter(QRegularExpression("^\\[SolidPane\\] ~ F3DWidget\\(0x")).isEmpty());
    QVERIFY2(logLines.filter(QRegularExpression("error|Error")).isEmpty(), qPrintable(logLines.join('\n')));
    // Closing the viewer stored the visibility, so it can be read only after destroy().
    QCOMPARE(QSettings(m_iniFile, QSettings::IniFormat).value("sidebar_visible").toString(), QString("true"));
    // The host's tool bar keeps no button of a closed viewer, nor the stretch before it.
    QCOMPARE(preview->toolBar->findChild<QToolButton *>(), nullptr);
    QCOMPARE(preview->toolLayout->count(), 0);
}

void TestPluginPreview::loadFailureIsReported_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("empty file") << fixtures::writeBytes(m_dir.filePath("empty.stl"), QByteArray());
    // This path is never written, so the row tests a file that does not exist.
    QTest::newRow("missing file") << m_dir.filePath("missing.stl");
    QTest::newRow("unreadable content") << fixtures::writeBytes(m_dir.filePath("noise.ply"), "not a model");
}

void TestPluginPreview::loadFailureIsReported()
{
    QFETCH(QString, file);
    Preview preview(m_plugin, file);
    QCOMPARE(preview.commands->size(), 1);
    // The failure comes through the same command as success, with 2 in place of 1, and before the
    // constructor returns.
    QCOMPARE(preview.commands->first(), QVariantList({0, 2}));
    QVERIFY(logLines.filter("[wnd] [timer] elapsed:").isEmpty());
    // Nothing goes into the tool bar after a failed load.
    QCOMPARE(preview.toolLayout->count(), 0);
}

void TestPluginPreview::laterLoadErrorBecomesMessage()
{
    // STEP files skip the early check, so this one fails only when it is added.
    const QString file = fixtures::writeBytes(m_dir.filePath("broken.step"), "ISO-10303-21;\nnot really\n");
    Preview preview(m_plugin, file);
    QCOMPARE(preview.commands->first(), QVariantList({0, 1}));
    preview.window.show();
    // Waits for the message and not for a picture, since there is no model to draw. The load state
    // checked above was already success, so a message is the only way left to report the error.
    QTRY_VERIFY_WITH_TIMEOUT(!preview.commandsOfType(7).isEmpty(), 30000);
    QCOMPARE(preview.commandsOfType(7).first(), QVariantList({7, "Failed to load 3D model"}));
}

void TestPluginPreview::withoutToolBarTheButtonIsHidden()
{
    Preview preview(m_plugin, m_cube, 1.0, false);
    QCOMPARE(preview.commands->first(), QVariantList({0, 1}));
    // Given no tool bar layout, the button stays a hidden child of the viewer. The shortcut still
    // exists, so the sidebar can be toggled by key.
    QVERIFY(preview.button());
    QCOMPARE(preview.button()->parent(), preview.viewer);
    QVERIFY(preview.button()->isHidden());
    QVERIFY(preview.viewer->findChild<QShortcut *>());
}

void TestPluginPreview::unboundToggleHasNoShortcut()
{
    // Written before the viewer is created, because its shortcut is set up from the stored
    // binding. The temporary QSettings saves the file at the end of this statement.
    QSettings(m_iniFile, QSettings::IniFormat).setValue("Shortcuts/toggle_sidebar", QString());
    Preview preview(m_plugin, m_cube);
    QCOMPARE(preview.commands->first(), QVariantList({0, 1}));
    QCOMPARE(preview.button()->toolTip(), QString("Sidebar"));
    QCOMPARE(preview.viewer->findChild<QShortcut *>(), nullptr);
}

void TestPluginPreview::keysReachTheParentOnlyWhenUnbound_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("reachesParent");
    // Each row names a key, its modifiers and whether the host's window should see it. A key that
    // the viewer acts on must stop there, or the host would react to it as well.
    QTest::newRow("no binding") << int(Qt::Key_F9) << int(Qt::NoModifier) << true;
    QTest::newRow("no binding, with Ctrl") << int(Qt::Key_Q) << int(Qt::ControlModifier) << true;
    QTest::newRow("3D view action") << int(Qt::Key_G) << int(Qt::NoModifier) << false;
    QTest::newRow("reset view options") << int(Qt::Key_R) << int(Qt::ControlModifier | Qt::ShiftModifier) << false;
    QTest::newRow("toggle sidebar") << int(Qt::Key_Tab) << int(Qt::NoModifier) << false;
    // Bound, but refused by the 3D view: the model has no animation.
    QTest::newRow("refused action") << int(Qt::Key_K) << int(Qt::NoModifier) << true;
}

void TestPluginPreview::keysReachTheParentOnlyWhenUnbound()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, reachesParent);
    Preview preview(m_plugin, m_cube);
    // The view has to be running before keys are sent, because the refused row depends on its
    // answer for the loaded model.
    QVERIFY(preview.showAndRender());
    QOpenGLWidget *view = preview.view();
    // A widget has keyboard focus only in the active window, so activation comes before
    // setFocus().
    QApplication::setActiveWindow(&preview.window);
    view->setFocus();
    QVERIFY(view->hasFocus());
    QTest::keyClick(view, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // HostWindow records the key code without modifiers, so Ctrl+Q is looked up as Key_Q.
    QCOMPARE(preview.window.keys.contains(key), reachesParent);
}

void TestPluginPreview::copyPutsTheViewOnTheClipboard()
{
    Preview preview(m_plugin, m_cube);
    QVERIFY(preview.showAndRender());
    QClipboard *clipboard = QGuiApplication::clipboard();
    // Emptied first, so that an image left by something else cannot pass for the copy.
    clipboard->clear();
    preview.viewer->onCopyTriggered();
    // Polled, so the copy may arrive after onCopyTriggered() has returned.
    QTRY_VERIFY(!clipboard->image().isNull());
    const QImage copied = clipboard->image();
    QOpenGLWidget *view = preview.view();
    // The copy is in device pixels: a view of 400 x 300 at a pixel ratio of 2 gives an 800 x 600
    // image.
    QCOMPARE(copied.size(), view->size() * view->devicePixelRatioF());
    QVERIFY(differsFromBackground(copied));
}

void TestPluginPreview::themeColoursTheBackgroundAndIcon()
{
    // The palette belongs to the whole application, so the original is kept to be put back for the
    // following tests.
    const QPalette original = QGuiApplication::palette();
    QPalette palette = original;
    palette.setColor(QPalette::Window, QColor(51, 102, 153));
    palette.setColor(QPalette::ButtonText, QColor(220, 20, 20));
    QApplication::setPalette(palette);

    Preview preview(m_plugin, m_cube);
    QVERIFY(preview.showAndRender());
    // The host's call after the engine is up sets the background from the palette.
    preview.viewer->updateTheme(0);
    // Each channel may be off by 2, which leaves room for rounding on the way through the
    // renderer.
    const auto backgroundIsWindowColour = [&] {
        const QColor corner = preview.view()->grabFramebuffer().pixelColor(2, 2);
        return qAbs(corner.red() - 51) <= 2 && qAbs(corner.green() - 102) <= 2 && qAbs(corner.blue() - 153) <= 2;
    };
    // The result is stored and checked only after the palette is restored, because a failing
    // QVERIFY leaves the function at once. The icon is fetched before that for the same palette.
    const bool coloured = QTest::qWaitFor(backgroundIsWindowColour, 10000);
    const QImage icon = preview.button()->icon().pixmap(preview.button()->iconSize()).toImage();
    QApplication::setPalette(original);
    QVERIFY(coloured);

    bool strokeSeen = false;
    for (int y = 0; y < icon.height() && !strokeSeen; ++y)
        for (int x = 0; x < icon.width() && !strokeSeen; ++x) {
            const QColor pixel = icon.pixelColor(x, y);
            // Only fully opaque pixels count, since smoothed edges are partly transparent. The
            // limits accept the button text colour 220,20,20 set above.
            strokeSeen = pixel.alpha() == 255 && pixel.red() > 200 && pixel.green() < 40;
        }
    QVERIFY(strokeSeen);
}

void TestPluginPreview::sampleStaysInViewInColour_data()
{
    QTest::addColumn<double>("seconds");
    // Times in seconds within the 4-second animation, chosen at its turning points and once
    // between two keys.
    QTest::newRow("start") << 0.0;
    QTest::newRow("arm swung one way, gear turned") << 1.0;
    QTest::newRow("arm back in the middle") << 2.0;
    QTest::newRow("arm swung the other way") << 3.0;
    QTest::newRow("between keys") << 3.25;
}

void TestPluginPreview::sampleStaysInViewInColour()
{
    QFETCH(double, seconds);
    // Without grid and axis only the model differs from the background.
    QSettings ini(m_iniFile, QSettings::IniFormat);
    ini.setValue("display_grid", false);
    ini.setValue("display_axis", false);
    // This object lives until the end of the test, so the values must be written out now for the
    // viewer to find them in the file.
    ini.sync();

    Preview preview(m_plugin, m_sample);
    QVERIFY(preview.showAndRender());
    // Found by object name across the plugin boundary, so these names must stay the same in the
    // viewer's form.
    auto *play = preview.viewer->findChild<QPushButton *>("pushButton_ani_play");
    auto *slider = preview.viewer->findChild<QSlider *>("slider_ani_progress");
    auto *progress = preview.viewer->findChild<QLabel *>("label_ani_progress_val");
    QVERIFY(play && slider && progress);
    // Playback starts by itself, and the button then offers Pause. It is stopped before seeking,
    // or the position would run on while the frame is checked.
    QTRY_COMPARE(play->text(), QString("Pause"));
    play->click();
    QCOMPARE(play->text(), QString("Play"));
    // Dragged and let go, as a user seeks.
    slider->setSliderDown(true);
    // The slider counts milliseconds, so 3.25 seconds is position 3250.
    slider->setValue(qRound(seconds * 1000));
    slider->setSliderDown(false);
    // The label shows the position with one decimal, such as "1.0 / 4.0", and is awaited so that
    // the frame is grabbed after the seek.
    QTRY_COMPARE(progress->text(), QString("%1 / 4.0").arg(seconds, 0, 'f', 1));

    const QImage frame = preview.view()->grabFramebuffer();
    const QRect bounds = modelBounds(frame);
    // Leaves out the outermost pixels: in a frame 400 wide the model may use columns 1 to 398. A
    // model touching the border could be cut off.
    const QRect inside = frame.rect().adjusted(1, 1, -1, -1);
    // contains() is false for a null rectangle, so a frame without any model fails here too.
    QVERIFY2(inside.contains(bounds),
             qPrintable(QString("model at %1,%2 %3x%4 in a view of %5x%6").arg(bounds.x()).arg(bounds.y())
                            .arg(bounds.width()).arg(bounds.height()).arg(frame.width()).arg(frame.height())));
    // Framed, not lost in a corner.
    QVERIFY(bounds.width() > frame.width() / 2);
    // Blue, red, yellow and green parts, each on at least 0.2 % of the view.
    QVERIFY(hueSectors(frame, frame.width() * frame.height() / 500) >= 4);
}

void TestPluginPreview::sampleShowsItsPartsInTheSceneTree()
{
    Preview preview(m_plugin, m_sample);
    QVERIFY(preview.showAndRender());
    auto *tree = preview.viewer->findChild<QTreeWidget *>("treeWidget_scene");
    QVERIFY(tree);
    // The rows may be filled in after the first frame, so the test waits for them.
    QTRY_VERIFY(tree->topLevelItemCount() > 0);
    const QStringList paths = rowPaths(tree);
    // Checks that these paths exist, not that they are the only ones; the parent in each path
    // matters, as the gear must hang below the arm.
    for (const char *part : {"Assembly", "Assembly/Base", "Assembly/Motor", "Assembly/Column", "Assembly/Arm",
                             "Assembly/Arm/Beam", "Assembly/Arm/Counterweight", "Assembly/Arm/Gear"})
        QVERIFY2(paths.contains(part), qPrintable(paths.join(", ")));
    // Shown, tall enough for the eight parts' rows.
    const auto rowHeight = [tree] { return tree->visualItemRect(tree->topLevelItem(0)).height(); };
    // A row has no height until the tree is laid out, and 8 * 0 would pass for any tree, hence the
    // check for a positive height. With rows of 20 pixels the tree must be at least 160 tall.
    QTRY_VERIFY(tree->isVisible() && rowHeight() > 0 && tree->height() >= 8 * rowHeight());
}

QTEST_MAIN(TestPluginPreview)
#include "tst_pluginpreview.moc"
