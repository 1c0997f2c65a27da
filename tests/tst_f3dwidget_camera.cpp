// Plugin arguments, option access and camera navigation of the 3D view, on a
// real engine.

#include "f3dlib.h"
#include "fixtures.h"
#include "guardfixture.h"
#include "loadedview.h"
#include "screengrab.h"

#include <QTemporaryDir>
#include <QtTest>


namespace {

using Pairs = F3DWidget::ArgPairs;

bool near(const QVector3D &a, const QVector3D &b)
{
    return (a - b).length() < 1e-4f;
}

QString text(const QVector3D &v)
{
    return QString("(%1, %2, %3)").arg(v.x()).arg(v.y()).arg(v.z());
}

// The face of the six-colour box nearest in hue to `pixel`: light scales the
// channels of a face, it keeps their proportions.
// The model alone: no grid under it, no axis widget over it.
void showModelAlone(LoadedView &loaded)
{
    loaded.view->setOption("render.grid.enable", "0");
    loaded.view->setOption("ui.axis", "0");
    loaded.view->update();
    loaded.settle();
}

QString faceOf(QRgb pixel)
{
    const auto proportions = [](QRgb c) {
        const float top = float(std::max({qRed(c), qGreen(c), qBlue(c), 1}));
        return QVector3D(float(qRed(c)), float(qGreen(c)), float(qBlue(c))) / top;
    };
    QString nearest;
    float best = 1e9f;
    for (const fixtures::BoxFace &face : fixtures::sixColourFaces) {
        const float d = (proportions(face.colour) - proportions(pixel)).length();
        if (d < best) {
            best = d;
            nearest = QString::fromLatin1(face.name);
        }
    }
    return nearest;
}

} // namespace

class TestF3DWidgetCamera : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init() { testlog::lines.clear(); }

    void parseArgPairs_data();
    void parseArgPairs();
    void upDirectionFromArgs_data();
    void upDirectionFromArgs();

    void applyOptionsReportsWhatItSet();
    void sceneOptionsReAddTheSceneOnce();
    void equalSceneOptionsReAddNothing();
    void getOptionTypes();

    void presetsEndWhereExpected_data();
    void presetsEndWhereExpected();
    void secondPresetStartsWhereTheFirstStopped();
    void defaultJumpsWithoutAnimation();
    void presetsShowTheirSide_data();
    void presetsShowTheirSide();
    void firstViewHoldsTheModel_data();
    void firstViewHoldsTheModel();

    void sceneCameras();
    void upDirectionChange();
    void refusedReloadRestores_data();
    void refusedReloadRestores();
    void resetCameraAndUpDirection();
    void nothingWithoutAnEngine();

private:
    QTemporaryDir m_dir;
    QString m_cube, m_cameras, m_sixColours;
};

void TestF3DWidgetCamera::initTestCase()
{
    guardfixture::switchOff();
    QVERIFY(m_dir.isValid());
    m_cube = fixtures::writeAsciiStlCube(m_dir.filePath("cube.stl"));
    m_cameras = fixtures::writeGltfWithCameras(m_dir.filePath("cameras.gltf"));
    m_sixColours = fixtures::writeSixColourBoxGltf(m_dir.filePath("six-colours.gltf"));
    QVERIFY(!m_sixColours.isEmpty());
    testlog::install();
}

void TestF3DWidgetCamera::parseArgPairs_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<Pairs>("pairs");
    QTest::newRow("forms and strays")
        << QStringList{"--render.grid.enable=1", "--ui.fps", "true", "stray", "--ui.axis"}
        << Pairs{{"render.grid.enable", "1"}, {"ui.fps", "true"}};
    QTest::newRow("= keeps the value as is") << QStringList{"--ui.scale= 2"} << Pairs{{"ui.scale", " 2"}};
    QTest::newRow("space form is trimmed") << QStringList{"--ui.scale  2 "} << Pairs{{"ui.scale", "2"}};
    QTest::newRow("first = splits") << QStringList{"--a=b=c"} << Pairs{{"a", "b=c"}};
    QTest::newRow("= wins over space") << QStringList{"--a b=c"} << Pairs{{"a b", "c"}};
    QTest::newRow("empty value") << QStringList{"--key="} << Pairs{};
    QTest::newRow("empty key") << QStringList{"--=value"} << Pairs{};
    QTest::newRow("option is no value") << QStringList{"--a", "--b", "2"} << Pairs{{"b", "2"}};
    QTest::newRow("single dash ignored") << QStringList{"-a", "1"} << Pairs{};
    QTest::newRow("repeats kept in order") << QStringList{"--a=1", "--a", "2"} << Pairs{{"a", "1"}, {"a", "2"}};
    QTest::newRow("empty list") << QStringList{} << Pairs{};
}

void TestF3DWidgetCamera::parseArgPairs()
{
    QFETCH(QStringList, args);
    QFETCH(Pairs, pairs);
    QCOMPARE(F3DWidget::parseArgPairs(args), pairs);
}

void TestF3DWidgetCamera::upDirectionFromArgs_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("up");
    QTest::addColumn<int>("errors");
    QTest::newRow("none") << QStringList{"--ui.fps=1"} << "" << 0;
    QTest::newRow("+Z") << QStringList{"--scene.up_direction=+Z"} << "+Z" << 0;
    QTest::newRow("vector") << QStringList{"--scene.up_direction", "0,0,-1"} << "-Z" << 0;
    QTest::newRow("dominant axis") << QStringList{"--scene.up_direction=0.3,0.9,0.1"} << "+Y" << 0;
    QTest::newRow("garbage") << QStringList{"--scene.up_direction=sideways"} << "" << 1;
    QTest::newRow("zero vector") << QStringList{"--scene.up_direction=0,0,0"} << "" << 1;
    QTest::newRow("last acceptable wins")
        << QStringList{"--scene.up_direction=+X", "--scene.up_direction=-Y", "--scene.up_direction=bad"} << "-Y" << 1;
}

void TestF3DWidgetCamera::upDirectionFromArgs()
{
    QFETCH(QStringList, args);
    QFETCH(QString, up);
    QFETCH(int, errors);
    QCOMPARE(F3DWidget::parseUpDirectionFromArgs(args), up);
    QCOMPARE(testlog::lines.filter("[SolidPane] Error parsing up direction arg").size(), errors);
}

void TestF3DWidgetCamera::applyOptionsReportsWhatItSet()
{
    LoadedView loaded;
    QVERIFY(loaded.open(m_cube));
    F3DWidget &view = *loaded.view;
    const QSet<QString> applied =
        view.applyOptions({"--render.grid.enable=0", "--no.such.option=1", "--ui.scale=abc", "--ui.fps", "1",
                           "--render.background.skybox=blurred"});
    QCOMPARE(applied, (QSet<QString>{"render.grid.enable", "ui.fps", "render.background.skybox"}));
    QCOMPARE(view.getOption("render.grid.enable"), QVariant(false));
    QCOMPARE(view.getOption("ui.fps"), QVariant(true));
    QCOMPARE(view.getOption("render.background.skybox"), QVariant("blurred"));
    QCOMPARE(testlog::lines.filter("[SolidPane] Error applying option \"no.such.option\" \"1\"").size(), 1);
    QCOMPARE(testlog::lines.filter("[SolidPane] Error applying option \"ui.scale\" \"abc\"").size(), 1);
    QCOMPARE(testlog::lines.filter("[SolidPane] applyOptions: \"render.grid.enable\" = \"false\"").size(), 1);

    QCOMPARE(view.applyOptions({"--scene.force_reader=STL"}), QSet<QString>{"scene.force_reader"});
    QCOMPARE(view.getOption("scene.force_reader"), QVariant("STL"));
}

void TestF3DWidgetCamera::sceneOptionsReAddTheSceneOnce()
{
    LoadedView loaded;
    QVERIFY(loaded.open(m_cameras));
    F3DWidget &view = *loaded.view;
    TestReader &counter = loaded.countAdds();
    const QSet<QString> applied = view.applyOptions({"--scene.up_direction=+Z", "--scene.camera.index=1"});
    QCOMPARE(counter.adds, 1);
    QCOMPARE(applied, (QSet<QString>{"scene.up_direction", "scene.camera.index"}));
    QCOMPARE(view.upDirection(), QString("+Z"));
    QCOMPARE(view.getCameraIndex(), 1);

    // One of them alone re-adds once too.
    QCOMPARE(view.applyOptions({"--scene.camera.index=0"}), QSet<QString>{"scene.camera.index"});
    QCOMPARE(counter.adds, 2);
    QCOMPARE(view.getCameraIndex(), 0);
    // Out of range: logged, nothing re-added, not reported.
    QCOMPARE(view.applyOptions({"--scene.camera.index=7"}), QSet<QString>{});
    QCOMPARE(counter.adds, 2);
    QCOMPARE(testlog::lines.filter("[SolidPane] Camera index out of range: 7").size(), 1);
}

void TestF3DWidgetCamera::equalSceneOptionsReAddNothing()
{
    LoadedView loaded;
    QVERIFY(loaded.open(m_cameras, {"--scene.camera.index=1"}));
    F3DWidget &view = *loaded.view;
    QCOMPARE(view.getCameraIndex(), 1);
    TestReader &counter = loaded.countAdds();
    const QSet<QString> applied = view.applyOptions({"--scene.up_direction=0,1,0", "--scene.camera.index=1"});
    QCOMPARE(counter.adds, 0);
    QCOMPARE(applied, (QSet<QString>{"scene.up_direction", "scene.camera.index"}));
}

void TestF3DWidgetCamera::getOptionTypes()
{
    LoadedView loaded;
    QVERIFY(loaded.open(m_cube));
    F3DWidget &view = *loaded.view;
    QVERIFY(!view.getOption("scene.camera.orthographic").isValid()); // optional, no value
    QVERIFY(!view.getOption("no.such.option").isValid());
    QCOMPARE(testlog::lines.filter("[SolidPane] Error getting option \"no.such.option\"").size(), 1);
    QCOMPARE(view.getOption("render.background.blur_coc"), QVariant(20.0));
    QCOMPARE(view.getOption("render.grid.subdivisions"), QVariant(10));
    const QVariant up = view.getOption("scene.up_direction");
    QCOMPARE(up.value<std::vector<double>>(), (std::vector<double>{0, 1, 0}));
    QVERIFY(up.canConvert<QVariantList>());
    QCOMPARE(up.value<QVariantList>().size(), 3);

    view.setOption("ui.axis", "false");
    QCOMPARE(view.getOption("ui.axis"), QVariant(false));
    QVERIFY(!view.isAxisVisible());
    view.setOption("render.grid.subdivisions", "many");
    QCOMPARE(view.getOption("render.grid.subdivisions"), QVariant(10));
    QCOMPARE(testlog::lines.filter("[SolidPane] Error setting option \"render.grid.subdivisions\" \"many\"").size(), 1);
}

void TestF3DWidgetCamera::presetsEndWhereExpected_data()
{
    QTest::addColumn<int>("preset");
    QTest::addColumn<QVector3D>("position");
    QTest::addColumn<QVector3D>("viewUp");
    QTest::newRow("front") << int(F3DWidget::Front) << QVector3D(0, 0, 10) << QVector3D(0, 1, 0);
    QTest::newRow("top") << int(F3DWidget::Top) << QVector3D(0, 10, 0) << QVector3D(0, 0, -1);
    QTest::newRow("bottom") << int(F3DWidget::Bottom) << QVector3D(0, -10, 0) << QVector3D(0, 0, 1);
    QTest::newRow("right") << int(F3DWidget::Right) << QVector3D(10, 0, 0) << QVector3D(0, 1, 0);
}

void TestF3DWidgetCamera::presetsEndWhereExpected()
{
    QFETCH(int, preset);
    QFETCH(QVector3D, position);
    QFETCH(QVector3D, viewUp);
    LoadedView loaded;
    QVERIFY(loaded.open(m_cube));
    F3DWidget &view = *loaded.view;
    F3DWidgetTestAccess::placeCamera(view, QVector3D(0, 6, 8), QVector3D(0, 0, 0));

    view.moveCamera(F3DWidget::CameraPos(preset));
    QCOMPARE(F3DWidgetTestAccess::cameraMoves(view).size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(F3DWidgetTestAccess::cameraMoves(view).isEmpty(), 3000);
    QVERIFY2(near(F3DWidgetTestAccess::position(view), position), qPrintable(text(F3DWidgetTestAccess::position(view))));
    QVERIFY2(near(F3DWidgetTestAccess::viewUp(view), viewUp), qPrintable(text(F3DWidgetTestAccess::viewUp(view))));
    QVERIFY(near(F3DWidgetTestAccess::focalPoint(view), QVector3D(0, 0, 0)));
}

void TestF3DWidgetCamera::secondPresetStartsWhereTheFirstStopped()
{
    LoadedView loaded;
    QVERIFY(loaded.open(m_cube));
    F3DWidget &view = *loaded.view;
    F3DWidgetTestAccess::placeCamera(view, QVector3D(0, 6, 8), QVector3D(0, 0, 0));
    view.moveCamera(F3DWidget::Right);
    QTest::qWait(150);
    const QVector3D midway = F3DWidgetTestAccess::position(view);
    QVERIFY(!near(midway, QVector3D(0, 6, 8)) && !near(midway, QVector3D(10, 0, 0)));

    view.moveCamera(F3DWidget::Top);
    const QList<QVariantAnimation *> moves = F3DWidgetTestAccess::cameraMoves(view);
    QCOMPARE(moves.size(), 1);
    QVERIFY(near(moves.first()->property("camera_pos_start").value<QVector3D>(), midway));
    QTRY_VERIFY_WITH_TIMEOUT(F3DWidgetTestAccess::cameraMoves(view).isEmpty(), 3000);
    // Same focal point, and the distance it had when the second move began.
    QVERIFY(near(F3DWidgetTestAccess::position(view), QVector3D(0, midway.length(), 0)));
}

void TestF3DWidgetCamera::defaultJumpsWithoutAnimation()
{
    LoadedView loaded;
    QVERIFY(loaded.open(m_cube));
    F3DWidget &view = *loaded.view;
    const QVector3D home = F3DWidgetTestAccess::position(view);
    view.moveCamera(F3DWidget::Back);
    QTest::qWait(100);
    view.moveCamera(F3DWidget::Default);
    QVERIFY(F3DWidgetTestAccess::cameraMoves(view).isEmpty());
    QVERIFY(near(F3DWidgetTestAccess::position(view), home));
}

void TestF3DWidgetCamera::presetsShowTheirSide_data()
{
    QTest::addColumn<QString>("up");
    QTest::addColumn<int>("preset");
    QTest::addColumn<QString>("face");
    QTest::newRow("+Y front") << "+Y" << int(F3DWidget::Front) << "+Z blue";
    QTest::newRow("+Y back") << "+Y" << int(F3DWidget::Back) << "-Z yellow";
    QTest::newRow("+Y left") << "+Y" << int(F3DWidget::Left) << "-X cyan";
    QTest::newRow("+Y right") << "+Y" << int(F3DWidget::Right) << "+X red";
    QTest::newRow("+Y top") << "+Y" << int(F3DWidget::Top) << "+Y green";
    QTest::newRow("+Y bottom") << "+Y" << int(F3DWidget::Bottom) << "-Y magenta";
    QTest::newRow("+Z top") << "+Z" << int(F3DWidget::Top) << "+Z blue";
    QTest::newRow("+Z bottom") << "+Z" << int(F3DWidget::Bottom) << "-Z yellow";
    QTest::newRow("+Z right") << "+Z" << int(F3DWidget::Right) << "+X red";
    QTest::newRow("-Y top") << "-Y" << int(F3DWidget::Top) << "-Y magenta";
    // With X up and the front at +Z, the model's right is -Y.
    QTest::newRow("+X right") << "+X" << int(F3DWidget::Right) << "-Y magenta";
    QTest::newRow("+X top") << "+X" << int(F3DWidget::Top) << "+X red";
}

void TestF3DWidgetCamera::presetsShowTheirSide()
{
    QFETCH(QString, up);
    QFETCH(int, preset);
    QFETCH(QString, face);
    LoadedView loaded(QSize(320, 240));
    F3DWidget &view = *loaded.view;
    view.setInitialUpDirection(up);
    QVERIFY(loaded.open(m_sixColours));
    QCOMPARE(view.upDirection(), up);
    view.moveCamera(F3DWidget::CameraPos(preset));
    QTRY_VERIFY_WITH_TIMEOUT(F3DWidgetTestAccess::cameraMoves(view).isEmpty(), 3000);
    showModelAlone(loaded);
    const QImage shot = screenpixels::onScreen(&view);
    const QRgb centre = shot.pixel(shot.width() / 2, shot.height() / 2);
    QVERIFY2(faceOf(centre) == face, qPrintable(faceOf(centre) + " " + QColor(centre).name()));
}

void TestF3DWidgetCamera::firstViewHoldsTheModel_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QVector3D>("half");
    QTest::newRow("cube, wide") << QSize(800, 600) << QVector3D(1, 1, 1);
    QTest::newRow("cube, square") << QSize(400, 400) << QVector3D(1, 1, 1);
    QTest::newRow("cube, tall") << QSize(300, 600) << QVector3D(1, 1, 1);
    QTest::newRow("long bar, wide") << QSize(800, 600) << QVector3D(3, 0.5f, 0.5f);
    QTest::newRow("long bar, tall") << QSize(300, 600) << QVector3D(3, 0.5f, 0.5f);
    QTest::newRow("tall column, wide") << QSize(800, 400) << QVector3D(0.5f, 3, 0.5f);
}

void TestF3DWidgetCamera::firstViewHoldsTheModel()
{
    QFETCH(QSize, size);
    QFETCH(QVector3D, half);
    const QString path = fixtures::writeSixColourBoxGltf(
        m_dir.filePath(QString("box-%1-%2-%3.gltf").arg(half.x()).arg(half.y()).arg(half.z())), half);
    LoadedView loaded(size);
    QVERIFY(loaded.open(path));
    showModelAlone(loaded);
    const QImage shot = screenpixels::onScreen(loaded.view);
    const QRect model = screenpixels::boundsOtherThan(shot, screenpixels::dominantColour(shot));
    QVERIFY(!model.isEmpty());
    // Inside the view with a margin on every side, and still the larger part of it.
    const int margin = qMin(size.width(), size.height()) / 50;
    const QString where = QString("model at %1,%2 %3x%4 in %5x%6")
                              .arg(model.x()).arg(model.y()).arg(model.width()).arg(model.height())
                              .arg(shot.width()).arg(shot.height());
    QVERIFY2(shot.rect().adjusted(margin, margin, -margin, -margin).contains(model), qPrintable(where));
    QVERIFY2(model.width() >= size.width() / 2 || model.height() >= size.height() / 2, qPrintable(where));
}

void TestF3DWidgetCamera::sceneCameras()
{
    LoadedView loaded;
    QVERIFY(loaded.open(m_cameras));
    F3DWidget &view = *loaded.view;
    QCOMPARE(view.getCameraCount(), 2);
    QCOMPARE(view.getCameraIndex(), -1);
    const QVector3D own = F3DWidgetTestAccess::position(view);

    QVERIFY(view.setCameraIndex(1));
    QCOMPARE(view.getCameraIndex(), 1);
    QVERIFY(near(F3DWidgetTestAccess::position(view), QVector3D(0, 12, 0))); // "CameraTop"

    testlog::lines.clear();
    QVERIFY(!view.setCameraIndex(5));
    QCOMPARE(testlog::lines, QStringList{"[SolidPane] Camera index out of range: 5"});
    QCOMPARE(view.getCameraIndex(), 1);
    testlog::lines.clear();
    QVERIFY(!view.setCameraIndex(-2));
    QVERIFY(!view.setCameraIndex(1)); // already active
    QVERIFY(testlog::lines.isEmpty());

    QVERIFY(view.setCameraIndex(-1));
    QCOMPARE(view.getCameraIndex(), -1);
    QVERIFY(near(F3DWidgetTestAccess::position(view), own));

    // A camera index from the arguments that the file does not have falls back.
    LoadedView second;
    testlog::lines.clear();
    QVERIFY(second.open(m_cameras, {"--scene.camera.index=7"}));
    QCOMPARE(second.view->getCameraIndex(), -1);
    QCOMPARE(testlog::lines.filter("[SolidPane] Camera index out of range: 7").size(), 1);
}

void TestF3DWidgetCamera::upDirectionChange()
{
    LoadedView loaded;
    QVERIFY(loaded.open(m_cube));
    F3DWidget &view = *loaded.view;
    TestReader &counter = loaded.countAdds();
    QCOMPARE(view.upDirection(), QString("+Y"));
    QVERIFY(!view.setUpDirection("y")); // unknown text counts as "+Y": nothing to do
    QCOMPARE(counter.adds, 0);
    QVERIFY(view.setUpDirection("+Z"));
    QCOMPARE(counter.adds, 1);
    QCOMPARE(view.upDirection(), QString("+Z"));
    // The default camera of a Z-up world has Z for its view up.
    const QVector3D up = F3DWidgetTestAccess::viewUp(view);
    QVERIFY2(up.z() > 0.9f, qPrintable(text(up)));
    view.moveCamera(F3DWidget::Front);
    QTRY_VERIFY_WITH_TIMEOUT(F3DWidgetTestAccess::cameraMoves(view).isEmpty(), 3000);
    QVERIFY(near(F3DWidgetTestAccess::viewUp(view), QVector3D(0, 0, 1)));
    QVERIFY(F3DWidgetTestAccess::position(view).y() > 0); // looks along -Y, so it stands at +Y
}

void TestF3DWidgetCamera::refusedReloadRestores_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("message");
    QTest::newRow("up direction") << "up" << "Failed to change up axis";
    QTest::newRow("camera") << "camera" << "Failed to switch camera preset";
    QTest::newRow("both from arguments") << "args" << "Failed to apply scene options";
}

void TestF3DWidgetCamera::refusedReloadRestores()
{
    QFETCH(QString, change);
    QFETCH(QString, message);
    LoadedView loaded;
    QVERIFY(loaded.open(m_cameras));
    F3DWidget &view = *loaded.view;
    QSignalSpy errors(&view, &F3DWidget::sigError);
    TestReader &counter = loaded.countAdds();
    counter.failures = 1; // the reload fails, the rollback works
    bool changed = true;
    if (change == "up")
        changed = view.setUpDirection("-X");
    else if (change == "camera")
        changed = view.setCameraIndex(0);
    else
        changed = !view.applyOptions({"--scene.up_direction=-X", "--scene.camera.index=0"}).contains("scene.up_direction");
    QCOMPARE(changed, change == "args");
    QCOMPARE(counter.adds, 2);
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.first().first().toString(), message);
    QCOMPARE(view.upDirection(), QString("+Y"));
    QCOMPARE(view.getCameraIndex(), -1);
    QVERIFY(!F3DWidgetTestAccess::loadPending(view));
    QCOMPARE(testlog::lines.filter(QRegularExpression("^\\[SolidPane\\] Error (changing|applying) .* : refused by the test$")).size(), 1);
}

void TestF3DWidgetCamera::resetCameraAndUpDirection()
{
    LoadedView loaded;
    QVERIFY(loaded.open(m_cameras));
    F3DWidget &view = *loaded.view;
    TestReader &counter = loaded.countAdds();
    QVERIFY(!view.resetCameraAndUpDirection("+Y")); // nothing to reset
    QCOMPARE(counter.adds, 0);

    QVERIFY(view.setCameraIndex(1));
    QVERIFY(view.setUpDirection("+Z"));
    QCOMPARE(counter.adds, 2);
    QVERIFY(view.resetCameraAndUpDirection("+Y"));
    QCOMPARE(counter.adds, 3); // both in one reload
    QCOMPARE(view.getCameraIndex(), -1);
    QCOMPARE(view.upDirection(), QString("+Y"));

    QSignalSpy errors(&view, &F3DWidget::sigError);
    QVERIFY(view.setCameraIndex(0));
    counter.failures = 1;
    QVERIFY(!view.resetCameraAndUpDirection("+Y"));
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.first().first().toString(), QString("Failed to reset view"));
    QCOMPARE(view.getCameraIndex(), 0);

    // While a reload runs, changes are refused.
    bool refusedDuringReload = false;
    counter.duringAdd = [&](const QString &, const std::optional<std::string> &) {
        counter.duringAdd = nullptr;
        refusedDuringReload = !view.setUpDirection("-Z") && !view.setCameraIndex(1)
            && !view.resetCameraAndUpDirection("-Z");
    };
    QVERIFY(view.setCameraIndex(1));
    QVERIFY(refusedDuringReload);
    QCOMPARE(view.upDirection(), QString("+Y"));
    QCOMPARE(view.getCameraIndex(), 1);
}

void TestF3DWidgetCamera::nothingWithoutAnEngine()
{
    F3DWidget view;
    view.setInitialUpDirection("-Z");
    QCOMPARE(view.upDirection(), QString("-Z"));
    view.setInitialUpDirection("sideways");
    QCOMPARE(view.upDirection(), QString("+Y"));
    QCOMPARE(view.getCameraCount(), 0);
    QVERIFY(!view.setCameraIndex(0));
    QVERIFY(!view.setUpDirection("+Z"));
    QVERIFY(view.applyOptions({"--ui.fps=1"}).isEmpty());
    view.moveCamera(F3DWidget::Front);
    view.setOption("ui.fps", "1");
    QVERIFY(!view.getOption("ui.fps").isValid());
}

QTEST_MAIN(TestF3DWidgetCamera)
#include "tst_f3dwidget_camera.moc"
