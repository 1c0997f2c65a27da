// What a user sees of the sidebar's controls and the viewer's keys, on screen,
// through the plugin file as the host loads it: a switch that is turned off
// takes its effect back, a reset of the view options leaves the camera where
// it is, orthographic changes the picture with a camera of the file too, and
// while the file is read the sidebar offers nothing it cannot keep.

#include "fixtures.h"
#include "framewatch.h"
#include "host/viewerbase.h"
#include "hostedviewer.h"
#include "pluginhost.h"
#include "screengrab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QOpenGLWidget>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Waits until the view has painted nothing for a while; false when it keeps
// painting (a model that plays) for ten seconds.
bool settled(QOpenGLWidget *view)
{
    QSignalSpy frames(view, &QOpenGLWidget::frameSwapped);
    QElapsedTimer clock;
    clock.start();
    while (frames.wait(400)) {
        frames.clear();
        if (clock.hasExpired(10000))
            return false;
    }
    return true;
}

// How many pixels of two pictures of one size differ by more than rounding.
int differingPixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return a.width() * a.height();
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += screenpixels::distance(a.pixel(x, y), b.pixel(x, y)) > 4;
    return count;
}

} // namespace

class TestViewerControls : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void switchedOffTakesItsEffectBack_data();
    void switchedOffTakesItsEffectBack();
    void resetViewOptionsKeepsTheCamera();
    void orthographicWithACameraOfTheFile();
    void normalGlyphsShowWhereThereAreNormals_data();
    void normalGlyphsShowWhereThereAreNormals();
    void normalGlyphsFromTheArguments();
    void sidebarWhileTheFileIsRead();

private:
    // A viewer of `file` in the shown host window, its model drawn.
    std::unique_ptr<HostedViewer> shown(const QString &file, const QStringList &pluginArgs = {});
    QImage picture() const { return screenpixels::onScreen(m_hosted->view()); }
    template <typename T> T *control(const char *name) const { return m_hosted->viewer()->findChild<T *>(name); }

    QTemporaryDir m_dir;
    std::unique_ptr<PluginHost> m_host;
    std::unique_ptr<HostedViewer> m_hosted;
    QString m_textured, m_cube, m_cameras, m_stl, m_sphere;
};

void TestViewerControls::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_textured = fixtures::writeTexturedGltf(m_dir.filePath("square.gltf"));
    m_cube = fixtures::writeSixColourBoxGltf(m_dir.filePath("cube.gltf"));
    m_cameras = fixtures::writeGltfWithCameras(m_dir.filePath("cameras.gltf"));
    m_stl = fixtures::writeAsciiStlCube(m_dir.filePath("cube.stl"));
    m_sphere = fixtures::writeSphereGltf(m_dir.filePath("sphere.gltf"));
    m_host = std::make_unique<PluginHost>(SOLIDPANE_PLUGIN, m_dir.filePath("plugin"));
    QVERIFY2(m_host->factory(), qPrintable(m_host->error()));
    QVERIFY(m_host->show());
}

void TestViewerControls::init()
{
    m_hosted.reset();
    QFile::remove(m_host->iniPath());
}

std::unique_ptr<HostedViewer> TestViewerControls::shown(const QString &file, const QStringList &pluginArgs)
{
    auto hosted = std::make_unique<HostedViewer>(*m_host, file, pluginArgs);
    if (!hosted->view() || hosted->loadState() != ViewerBase::LoadSucceeded)
        return nullptr;
    FrameWatch frames(hosted->view());
    if (!frames.waitForContent(30000) || !settled(hosted->view()))
        return nullptr;
    return hosted;
}

void TestViewerControls::switchedOffTakesItsEffectBack_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("off"); // what turns it off: the box again, or the group's reset
    QTest::newRow("checkerboard, ticked off") << "checkBox_inspect_checkerboard" << "";
    QTest::newRow("checkerboard, group reset") << "checkBox_inspect_checkerboard" << "pushButton_inspect_reset";
    QTest::newRow("unlit, ticked off") << "checkBox_inspect_unlit" << "";
}

void TestViewerControls::switchedOffTakesItsEffectBack()
{
    QFETCH(QString, box);
    QFETCH(QString, off);
    m_hosted = shown(m_textured);
    QVERIFY(m_hosted);
    const QImage before = picture();
    auto *check = control<QCheckBox>(qPrintable(box));
    QVERIFY(check && check->isEnabled());

    check->click();
    QVERIFY(settled(m_hosted->view()));
    QVERIFY(differingPixels(before, picture()) > 1000);

    if (off.isEmpty())
        check->click();
    else
        control<QPushButton>(qPrintable(off))->click();
    QVERIFY(!check->isChecked());
    QVERIFY(settled(m_hosted->view()));
    QCOMPARE(differingPixels(before, picture()), 0);
    // And it stays so when the view paints again.
    m_hosted->view()->update();
    QVERIFY(settled(m_hosted->view()));
    QCOMPARE(differingPixels(before, picture()), 0);
}

void TestViewerControls::resetViewOptionsKeepsTheCamera()
{
    m_hosted = shown(m_cube);
    QVERIFY(m_hosted);
    const QImage before = picture();
    // A zoom of the camera changes thousands of pixels; the axis widget's
    // edge may differ by one or two from frame to frame.
    for (int press = 1; press <= 2; ++press) {
        QTest::keyClick(m_hosted->view(), Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(settled(m_hosted->view()));
        const int changed = differingPixels(before, picture());
        QVERIFY2(changed < 20, qPrintable(QString("press %1: %2 pixels changed").arg(press).arg(changed)));
    }
}

void TestViewerControls::orthographicWithACameraOfTheFile()
{
    m_hosted = shown(m_cameras);
    QVERIFY(m_hosted);
    auto *presets = control<QComboBox>("comboBox_camera_preset");
    auto *orthographic = control<QCheckBox>("checkBox_camera_orthographic");
    QVERIFY(presets && orthographic);
    // The file's first camera ("CameraFront"): the list starts with the view's own.
    QVERIFY(presets->count() >= 2);
    presets->setCurrentIndex(1);
    QVERIFY(settled(m_hosted->view()));
    const QImage perspective = picture();
    if (!orthographic->isEnabled()) {
        QVERIFY2(!orthographic->toolTip().isEmpty(), "a disabled control says why");
        return;
    }
    orthographic->click();
    QVERIFY(settled(m_hosted->view()));
    QVERIFY(differingPixels(perspective, picture()) > 100);
}

void TestViewerControls::normalGlyphsShowWhereThereAreNormals_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("normals"); // the file gives its vertices normals
    QTest::newRow("glTF with normals") << "gltf" << true;
    QTest::newRow("STL, facets only") << "stl" << false;
}

void TestViewerControls::normalGlyphsFromTheArguments()
{
    m_hosted = shown(m_sphere);
    QVERIFY(m_hosted);
    const QImage plain = picture();
    m_hosted.reset();
    m_hosted = shown(m_sphere, {"--model.normal_glyphs.enable=1"});
    QVERIFY(m_hosted);
    QVERIFY(control<QCheckBox>("checkBox_inspect_normals")->isChecked());
    QVERIFY2(differingPixels(plain, picture()) > 500, qPrintable(QString::number(differingPixels(plain, picture()))));
}

void TestViewerControls::normalGlyphsShowWhereThereAreNormals()
{
    QFETCH(QString, model);
    QFETCH(bool, normals);
    m_hosted = shown(model == "gltf" ? m_sphere : m_stl);
    QVERIFY(m_hosted);
    auto *glyphs = control<QCheckBox>("checkBox_inspect_normals");
    QVERIFY(glyphs);
    if (!normals) {
        QVERIFY(!glyphs->isEnabled());
        QVERIFY2(glyphs->toolTip().contains("normals"), qPrintable(glyphs->toolTip()));
        return;
    }
    QVERIFY(glyphs->isEnabled());
    const QImage before = picture();
    glyphs->click();
    QVERIFY(settled(m_hosted->view()));
    QVERIFY2(differingPixels(before, picture()) > 500, qPrintable(QString::number(differingPixels(before, picture()))));
}

void TestViewerControls::sidebarWhileTheFileIsRead()
{
    // Stored: no axis, a grid. The engine applies them once the model is in.
    {
        QSettings ini(m_host->iniPath(), QSettings::IniFormat);
        ini.setValue("display_axis", false);
        ini.setValue("display_grid", true);
        ini.setValue("sidebar_visible", true);
    }
    auto hosted = std::make_unique<HostedViewer>(*m_host, m_cube);
    QCOMPARE(hosted->loadState(), int(ViewerBase::LoadSucceeded));
    auto *axis = hosted->viewer()->findChild<QCheckBox *>("checkBox_display_axis");
    auto *grid = hosted->viewer()->findChild<QCheckBox *>("checkBox_display_grid");
    QVERIFY(axis && grid);
    // Read, not yet shown: nothing to change, and what it shows is what will be.
    QVERIFY(!axis->isEnabled());
    QCOMPARE(axis->isChecked(), false);
    QCOMPARE(grid->isChecked(), true);

    FrameWatch frames(hosted->view());
    QVERIFY(frames.waitForContent(30000));
    QTRY_VERIFY(axis->isEnabled());
    QCOMPARE(axis->isChecked(), false);
    QCOMPARE(grid->isChecked(), true);
}

QTEST_MAIN(TestViewerControls)
#include "tst_viewercontrols.moc"
