// Pictures of the sidebar for a person to look at: each page in a light and a
// dark palette at three scales, written as PNG files into the build tree.

#include "shortcut.h"
#include "sidebarwnd.h"

#include <QApplication>
#include <QBoxLayout>
#include <QStyle>
#include <QDir>
#include <QSettings>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Sets many more roles than the key list needs, because the style also draws button faces, bevels,
// selections and alternate rows from the palette; a role left light would stand out in a dark
// picture.
QPalette darkPalette()
{
    QPalette p;
    const QColor window(0x2b, 0x2d, 0x30), base(0x1e, 0x1f, 0x22), text(0xdf, 0xe1, 0xe5);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0x3c, 0x3f, 0x41));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Highlight, QColor(0x35, 0x74, 0xf0));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(0x6c, 0xb4, 0xff));
    p.setColor(QPalette::PlaceholderText, QColor(0x8c, 0x8f, 0x94));
    p.setColor(QPalette::Mid, QColor(0x7a, 0x7d, 0x82));
    p.setColor(QPalette::Light, QColor(0x50, 0x53, 0x57));
    p.setColor(QPalette::Dark, QColor(0x18, 0x19, 0x1b));
    p.setColor(QPalette::ToolTipBase, window);
    p.setColor(QPalette::ToolTipText, text);
    return p;
}

// Averages a copy shrunk to 60 x 200, so 12000 pixels are read whatever the scale of the picture.
// The result runs from 0 for black to 1 for white.
double meanLightness(const QImage &image)
{
    double sum = 0;
    const QImage small = image.scaled(60, 200);
    for (int y = 0; y < small.height(); ++y) {
        for (int x = 0; x < small.width(); ++x)
            sum += QColor(small.pixel(x, y)).lightnessF();
    }
    return sum / (small.width() * small.height());
}

// Chosen to bring the optional rows into the picture: the animation group, the camera presets, the
// blur row through the "blurred" skybox, the reflection row through the grid, and the volume box
// through volumeFile.
SidebarWnd::State previewState()
{
    SidebarWnd::State state;
    state.showAxis = true;
    state.showGrid = true;
    state.hasAnimation = true;
    state.animationPlaying = true;
    state.animationIndex = 0;
    state.cameraCount = 2;
    state.skybox = "blurred";
    state.volumeFile = true;
    state.gridReflectionPercent = 25;
    state.animationSpeed = 1.5;
    return state;
}

QList<SidebarWnd::SceneNodeItem> previewScene()
{
    // Parents stand before their children, as the tree needs in order to nest them. The rows cover
    // two roots, a hidden node with a long name, and a collapsed group.
    const struct
    {
        int id, parentId;
        const char *name;
        bool visible, collapsed;
    } rows[] = {
        {0, -1, "Assembly", true, false}, {1, 0, "Body", true, false},   {2, 1, "Shell", true, false},
        {3, 1, "Window with a rather long name", false, false},           {4, 0, "Wheels", true, true},
        {5, 4, "Front wheel", true, false}, {6, 0, "Camera", true, false}, {7, -1, "Lights", true, false},
    };
    QList<SidebarWnd::SceneNodeItem> items;
    for (const auto &row : rows) {
        SidebarWnd::SceneNodeItem item;
        item.id = row.id;
        item.parentId = row.parentId;
        item.name = row.name;
        item.visible = row.visible;
        item.collapsed = row.collapsed;
        items << item;
    }
    return items;
}

} // namespace

// initTestCase() runs once before the pictures and prepares the style, the shortcuts and the
// output directory they share.
class TestSidebarScreenshots : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pages_data();
    void pages();

private:
    // Declared before m_map and removed from disk with the test object, so the run leaves no
    // settings behind.
    QTemporaryDir m_settingsDir;
    shortcut::Map m_map;
};

void TestSidebarScreenshots::initTestCase()
{
    // A fixed style keeps the pictures from depending on the desktop's own one, and its colours
    // come from the palette.
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    // The directory is new and empty, so the map loads from a settings file without entries and
    // the user's own shortcuts cannot reach the pictures.
    QSettings settings(m_settingsDir.filePath("solidpane.ini"), QSettings::IniFormat);
    m_map.load(settings);
    QVERIFY(QDir().mkpath(SCREENSHOT_DIR));
}

void TestSidebarScreenshots::pages_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<double>("scale");
    const char *names[] = {"basic", "more", "keys"};
    for (double scale : {1.0, 1.5, 2.0}) {
        // The tag ends up as the file name. Page 0, dark, at 1.5 gives "basic_dark_scale1.5";
        // scale 1 adds no suffix, and 2.0 is written as "2". Three scales, three pages and two
        // palettes make 18 pictures.
        const QString suffix = scale == 1.0 ? QString() : QStringLiteral("_scale%1").arg(scale);
        for (int page = 0; page < 3; ++page) {
            for (bool dark : {false, true}) {
                const QString name = QStringLiteral("%1_%2%3").arg(names[page], dark ? "dark" : "light", suffix);
                QTest::newRow(qPrintable(name)) << page << dark << scale;
            }
        }
    }
}

void TestSidebarScreenshots::pages()
{
    QFETCH(int, page);
    QFETCH(bool, dark);
    QFETCH(double, scale);

    QWidget frame;
    // Set on the parent, so the sidebar inherits the palette just as it would from a main window.
    frame.setPalette(dark ? darkPalette() : QApplication::style()->standardPalette());
    frame.setAutoFillBackground(true);
    auto *layout = new QHBoxLayout(&frame);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *sidebar = new SidebarWnd(&frame);
    layout->addWidget(sidebar);

    sidebar->setShortcutMap(&m_map);
    sidebar->setAnimationList({"Walk", "Run"}, 0);
    sidebar->syncControls(previewState());
    sidebar->updateAnimationProgress(0.8, 2.4);
    sidebar->setSceneHierarchy(previewScene());
    // Comes after the content is in place and before the resize below, which reads the width that
    // this call sets.
    sidebar->updateDPR(scale);
    sidebar->updateTheme();
    frame.resize(sidebar->minimumWidth(), int(900 * scale));
    frame.show();
    // The page number is the tab index, so the names in pages_data() must stay in tab order.
    sidebar->findChild<QTabWidget *>("tabWidget")->setCurrentIndex(page);
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QCoreApplication::processEvents();

    const QImage image = frame.grab().toImage();
    // A grab is measured in device pixels, so this equality expects a screen with a pixel ratio of
    // 1.
    QCOMPARE(image.width(), sidebar->minimumWidth());
    const double lightness = meanLightness(image);
    // Catches a palette that did not reach the sidebar. The gap between 0.4 and 0.6 fails either
    // way, and the measured value is printed.
    QVERIFY2(dark ? lightness < 0.4 : lightness > 0.6, qPrintable(QString::number(lightness)));
    const QString path = QDir(SCREENSHOT_DIR).filePath(QStringLiteral("sidebar_%1.png").arg(QTest::currentDataTag()));
    QVERIFY2(image.save(path), qPrintable(path));
}

QTEST_MAIN(TestSidebarScreenshots)
#include "tst_sidebarscreenshots.moc"
