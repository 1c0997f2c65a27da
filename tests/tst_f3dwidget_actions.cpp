// What the 3D view does on a real engine besides loading: animation playback,
// clipboard copies, mouse, wheel and key actions, and node visibility.

#include "f3dlib.h"
#include "fixtures.h"
#include "guardfixture.h"
#include "loadedview.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSettings>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtMath>
#include <QtTest>



namespace {

// Angle in degrees between two vectors seen along `axis`.
double angleAround(const QVector3D &axis, const QVector3D &from, const QVector3D &to)
{
    const QVector3D n = axis.normalized();
    const QVector3D a = (from - QVector3D::dotProduct(from, n) * n).normalized();
    const QVector3D b = (to - QVector3D::dotProduct(to, n) * n).normalized();
    return qRadiansToDegrees(std::atan2(QVector3D::dotProduct(QVector3D::crossProduct(a, b), n),
                                        QVector3D::dotProduct(a, b)));
}

void drag(QWidget *widget, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPointF from, QPointF to)
{
    const Qt::MouseButton button = (buttons & Qt::LeftButton) ? Qt::LeftButton : Qt::RightButton;
    QMouseEvent press(QEvent::MouseButtonPress, from, widget->mapToGlobal(from), button, buttons, modifiers);
    QCoreApplication::sendEvent(widget, &press);
    QMouseEvent move(QEvent::MouseMove, to, widget->mapToGlobal(to), Qt::NoButton, buttons, modifiers);
    QCoreApplication::sendEvent(widget, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, widget->mapToGlobal(to), button, Qt::NoButton, modifiers);
    QCoreApplication::sendEvent(widget, &release);
}

} // namespace

class TestF3DWidgetActions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init() { testlog::lines.clear(); }

    void animatedModelPlaysWhenShown();
    void ticksWithExactElapsedTimes_data();
    void ticksWithExactElapsedTimes();
    void noLoopStopsAtTheEndAndRestarts();
    void seekAndKeyFrames();
    void clipSelection();
    void modelWithoutAnimation();

    void opaqueCopy();
    void transparentCopy_data();
    void transparentCopy();
    void noCopyWhileLoading();

    void leftDrag_data();
    void leftDrag();
    void rightDragPans_data();
    void rightDragPans();
    void wheelZooms_data();
    void wheelZooms();
    void doubleClickResets();

    void optionActions_data();
    void optionActions();
    void animationActions();
    void keyPresses();
    void failedActionLogsItsReason_data();
    void failedActionLogsItsReason();

    void nodeVisibility();

private:
    QTemporaryDir m_dir;
    QString m_cube, m_animated, m_tree;
};

void TestF3DWidgetActions::initTestCase()
{
    guardfixture::switchOff();
    QVERIFY(m_dir.isValid());
    m_cube = fixtures::writeAsciiStlCube(m_dir.filePath("cube.stl"));
    m_animated = fixtures::writeAnimatedGltf(m_dir.filePath("animated.gltf"));
    m_tree = fixtures::writeGltfWithCameras(m_dir.filePath("tree.gltf"));
    testlog::install();
}

void TestF3DWidgetActions::animatedModelPlaysWhenShown()
{
    LoadedView loaded;
    QSignalSpy state(loaded.view, &F3DWidget::sigAnimationStateChanged);
    QSignalSpy progress(loaded.view, &F3DWidget::sigAnimationProgressChanged);
    QVERIFY(loaded.open(m_animated));
    F3DWidget &view = *loaded.view;
    QCOMPARE(state.count(), 1);
    QCOMPARE(state.first().first().toBool(), true);
    QVERIFY(view.hasAnimation());
    QVERIFY(view.isAnimationRunning());
    QCOMPARE(view.getAnimationDuration(), 2.0);
    QCOMPARE(view.getAnimationNames(), (QStringList{"Move", "Spin"}));
    QCOMPARE(view.getAnimationSelection(), -1);
    // The timer advances the time on its own.
    QTRY_VERIFY_WITH_TIMEOUT(view.getAnimationPosition() > 0.1, 5000);
    QVERIFY(progress.count() >= 2); // the load, then ticks
    QCOMPARE(progress.last().at(1).toDouble(), 2.0);

    view.setAnimationState(false);
    QCOMPARE(state.last().first().toBool(), false);
    const double paused = view.getAnimationPosition();
    QTest::qWait(200);
    QCOMPARE(view.getAnimationPosition(), paused);
}

void TestF3DWidgetActions::ticksWithExactElapsedTimes_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<qint64>("elapsedMs");
    QTest::addColumn<double>("speed");
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<double>("expected");
    QTest::newRow("forward wraps") << 1.98 << qint64(40) << 1.0 << false << 0.02;
    QTest::newRow("reverse wraps") << 0.01 << qint64(40) << 1.0 << true << 1.97;
    QTest::newRow("half speed") << 1.0 << qint64(40) << 0.5 << false << 1.02;
    QTest::newRow("speed 0 keeps still") << 1.0 << qint64(40) << 0.0 << false << 1.0;
}

void TestF3DWidgetActions::ticksWithExactElapsedTimes()
{
    QFETCH(double, start);
    QFETCH(qint64, elapsedMs);
    QFETCH(double, speed);
    QFETCH(bool, reverse);
    QFETCH(double, expected);
    LoadedView loaded;
    QVERIFY(loaded.open(m_animated));
    F3DWidget &view = *loaded.view;
    view.setAnimationState(false);
    view.setAnimationReverse(reverse);
    view.setAnimationSpeed(speed);
    view.seekAnimation(start);
    QSignalSpy progress(&view, &F3DWidget::sigAnimationProgressChanged);
    F3DWidgetTestAccess::tick(view, elapsedMs);
    QVERIFY2(qAbs(view.getAnimationPosition() - expected) < 1e-9, qPrintable(QString::number(view.getAnimationPosition())));
    QCOMPARE(progress.count(), 1);
}

void TestF3DWidgetActions::noLoopStopsAtTheEndAndRestarts()
{
    LoadedView loaded;
    QVERIFY(loaded.open(m_animated));
    F3DWidget &view = *loaded.view;
    view.setAnimationLoop(false);
    view.seekAnimation(1.98);
    QSignalSpy state(&view, &F3DWidget::sigAnimationStateChanged);
    F3DWidgetTestAccess::tick(view, 40);
    QCOMPARE(view.getAnimationPosition(), 2.0);
    QCOMPARE(state.count(), 1);
    QCOMPARE(state.first().first().toBool(), false);
    QVERIFY(!view.isAnimationRunning());

    view.setAnimationState(true); // from the end: starts again at 0
    QVERIFY(view.getAnimationPosition() < 0.1);
    QVERIFY(view.isAnimationRunning());

    view.setAnimationState(false);
    view.setAnimationReverse(true);
    view.seekAnimation(0.01);
    F3DWidgetTestAccess::tick(view, 40);
    QCOMPARE(view.getAnimationPosition(), 0.0);
    view.setAnimationState(true); // reversed, from 0: starts again at the end
    QVERIFY(view.getAnimationPosition() > 1.9);
}

void TestF3DWidgetActions::seekAndKeyFrames()
{
    LoadedView loaded;
    QVERIFY(loaded.open(m_animated));
    F3DWidget &view = *loaded.view;
    view.seekAnimation(-3);
    QCOMPARE(view.getAnimationPosition(), 0.0);
    view.seekAnimation(1e9);
    QCOMPARE(view.getAnimationPosition(), 2.0);
    QVERIFY(view.isAnimationRunning()); // seeking keeps playing

    // The key times are 0, 1 and 2; a step pauses playback first.
    QSignalSpy state(&view, &F3DWidget::sigAnimationStateChanged);
    view.seekAnimation(1.0);
    QVERIFY(view.stepKeyFrame(1));
    QCOMPARE(state.count(), 1);
    QCOMPARE(view.getAnimationPosition(), 2.0);
    QVERIFY(view.stepKeyFrame(1)); // looping: wraps to the first key
    QCOMPARE(view.getAnimationPosition(), 0.0);
    view.setAnimationLoop(false);
    QVERIFY(view.stepKeyFrame(-1));
    QCOMPARE(view.getAnimationPosition(), 0.0);
    QVERIFY(view.stepKeyFrame(1));
    QCOMPARE(view.getAnimationPosition(), 1.0);
    QVERIFY(!view.stepKeyFrame(0));
    QCOMPARE(state.count(), 1);
}

void TestF3DWidgetActions::clipSelection()
{
    LoadedView loaded;
    QVERIFY(loaded.open(m_animated));
    F3DWidget &view = *loaded.view;
    TestReader &counter = loaded.countAdds();
    QVERIFY(!view.setAnimationSelection(-1)); // already all clips
    QCOMPARE(counter.adds, 0);
    QVERIFY(view.setAnimationSelection(1));
    QCOMPARE(counter.adds, 1);
    QCOMPARE(view.getAnimationSelection(), 1);
    QCOMPARE(view.getOption("scene.animation.indices").value<std::vector<int>>(), std::vector<int>{1});
    QVERIFY(!view.setAnimationSelection(1));
    QCOMPARE(counter.adds, 1);

    QSignalSpy errors(&view, &F3DWidget::sigError);
    counter.failures = 1;
    QVERIFY(!view.setAnimationSelection(0));
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.first().first().toString(), QString("Failed to switch animation clip"));
    QCOMPARE(view.getAnimationSelection(), 1);
    QCOMPARE(view.getOption("scene.animation.indices").value<std::vector<int>>(), std::vector<int>{1});
}

void TestF3DWidgetActions::modelWithoutAnimation()
{
    LoadedView loaded;
    QSignalSpy state(loaded.view, &F3DWidget::sigAnimationStateChanged);
    QVERIFY(loaded.open(m_cube));
    F3DWidget &view = *loaded.view;
    QCOMPARE(state.count(), 1);
    QCOMPARE(state.first().first().toBool(), false);
    QVERIFY(!view.hasAnimation());
    QVERIFY(view.getAnimationNames().isEmpty());
    view.setAnimationState(true);
    QCOMPARE(state.count(), 1);
    QVERIFY(!view.isAnimationRunning());
    QVERIFY(!view.stepKeyFrame(1));
}

void TestF3DWidgetActions::opaqueCopy()
{
    LoadedView loaded;
    QVERIFY(loaded.open(m_cube));
    QSignalSpy toasts(loaded.view, &F3DWidget::sigInfoToast);
    QGuiApplication::clipboard()->clear();
    QVERIFY(loaded.view->copyImageToClipboard());
    const QImage image = QGuiApplication::clipboard()->image();
    QVERIFY(!image.isNull());
    QCOMPARE(image.size(), loaded.view->size() * loaded.view->devicePixelRatio());
    QVERIFY(image.pixel(image.width() / 2, image.height() / 2) != image.pixel(2, 2));
    QCOMPARE(toasts.count(), 0);
}

void TestF3DWidgetActions::transparentCopy_data()
{
    QTest::addColumn<QString>("skybox");
    QTest::newRow("blurred background") << "blurred";
    QTest::newRow("no skybox") << "disabled";
}

void TestF3DWidgetActions::transparentCopy()
{
    QFETCH(QString, skybox);
    LoadedView loaded;
    QVERIFY(loaded.open(m_cube));
    F3DWidget &view = *loaded.view;
    view.setOption("render.background.skybox", skybox);
    QSignalSpy toasts(&view, &F3DWidget::sigInfoToast);
    QSignalSpy errors(&view, &F3DWidget::sigError);
    QSignalSpy frames(&view, &QOpenGLWidget::frameSwapped);
    QVERIFY(view.copyTransparentImageToClipboard());
    QCOMPARE(toasts.count(), 1);
    QCOMPARE(toasts.first().first().toString(), QString("Copied transparent image"));
    QCOMPARE(errors.count(), 0);
    QCOMPARE(view.getOption("render.background.skybox").toString(), skybox);
    QVERIFY(frames.wait(3000)); // the view is painted again

    const QImage image = QGuiApplication::clipboard()->image();
    QVERIFY(image.hasAlphaChannel());
    QCOMPARE(qAlpha(image.pixel(2, 2)), 0);
    QCOMPARE(qAlpha(image.pixel(image.width() / 2, image.height() / 2)), 255);
}

void TestF3DWidgetActions::noCopyWhileLoading()
{
    LoadedView loaded;
    QVERIFY(loaded.open(m_cube));
    F3DWidget &view = *loaded.view;
    QSignalSpy toasts(&view, &F3DWidget::sigInfoToast);
    QSignalSpy errors(&view, &F3DWidget::sigError);
    // During a reload (here of the up direction), nothing is copied.
    bool copiedDuringReload = true;
    loaded.reads->duringAdd = [&](const QString &, const std::optional<std::string> &) {
        loaded.reads->duringAdd = nullptr;
        copiedDuringReload = view.copyImageToClipboard() || view.copyTransparentImageToClipboard();
    };
    QVERIFY(view.setUpDirection("+Z"));
    QVERIFY(!copiedDuringReload);
    QCOMPARE(toasts.count() + errors.count(), 0);

    F3DWidget empty;
    QVERIFY(!empty.copyImageToClipboard());
    QVERIFY(!empty.copyTransparentImageToClipboard());
}

void TestF3DWidgetActions::leftDrag_data()
{
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QPointF>("move"); // screen y grows downwards
    QTest::addColumn<double>("azimuth");
    QTest::addColumn<double>("elevation"); // positive: the camera rises
    QTest::addColumn<double>("roll");
    QTest::newRow("rotate") << int(Qt::NoModifier) << QPointF(10, 0) << -5.0 << 0.0 << 0.0;
    QTest::newRow("tilt: down raises the camera") << int(Qt::NoModifier) << QPointF(0, 10) << 0.0 << 5.0 << 0.0;
    QTest::newRow("tilt up") << int(Qt::NoModifier) << QPointF(0, -6) << 0.0 << -3.0 << 0.0;
    QTest::newRow("fine") << int(Qt::ShiftModifier) << QPointF(10, 0) << -0.5 << 0.0 << 0.0;
    QTest::newRow("fine tilt") << int(Qt::ShiftModifier) << QPointF(0, 10) << 0.0 << 0.5 << 0.0;
    QTest::newRow("fine with control too") << int(Qt::ShiftModifier | Qt::ControlModifier) << QPointF(10, 0) << -0.5
                                           << 0.0 << 0.0;
    QTest::newRow("roll") << int(Qt::ControlModifier) << QPointF(10, 0) << 0.0 << 0.0 << -5.0;
    QTest::newRow("roll does not tilt") << int(Qt::ControlModifier) << QPointF(10, 10) << 0.0 << 0.0 << -5.0;
    QTest::newRow("alt does nothing") << int(Qt::AltModifier) << QPointF(10, 10) << 0.0 << 0.0 << 0.0;
}

void TestF3DWidgetActions::leftDrag()
{
    QFETCH(int, modifiers);
    QFETCH(QPointF, move);
    QFETCH(double, azimuth);
    QFETCH(double, elevation);
    QFETCH(double, roll);
    LoadedView loaded;
    QVERIFY(loaded.open(m_cube));
    F3DWidget &view = *loaded.view;
    view.setFocus(); // gaining the focus repaints a widget; not part of the drag
    loaded.settle();
    const QVector3D focal = F3DWidgetTestAccess::focalPoint(view);
    const QVector3D before = F3DWidgetTestAccess::position(view) - focal;
    const QVector3D upBefore = F3DWidgetTestAccess::viewUp(view);
    QSignalSpy frames(&view, &QOpenGLWidget::frameSwapped);

    drag(&view, Qt::LeftButton, Qt::KeyboardModifiers(modifiers), QPointF(100, 100), QPointF(100, 100) + move);
    const QVector3D after = F3DWidgetTestAccess::position(view) - focal;
    const auto millidegrees = [](double degrees) { return qRound(degrees * 1000); };
    QCOMPARE(millidegrees(angleAround(upBefore, before, after)), millidegrees(azimuth));
    // About the camera's right: towards the view up is up.
    const QVector3D right = QVector3D::crossProduct(before, upBefore);
    QCOMPARE(millidegrees(angleAround(right, before, after)), millidegrees(elevation));
    QCOMPARE(millidegrees(angleAround(before, upBefore, F3DWidgetTestAccess::viewUp(view))), millidegrees(-roll));
    const bool changes = azimuth != 0 || elevation != 0 || roll != 0;
    QCOMPARE(frames.wait(500), changes);
}

void TestF3DWidgetActions::rightDragPans_data()
{
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QPointF>("move"); // screen y grows downwards
    QTest::addColumn<QVector3D>("panned"); // the focal point's move
    // The camera looks down -Z with +Y up, 200 from its focal point: its right is +X.
    // The scene follows the pointer, so the camera moves the other way.
    QTest::newRow("pan right") << int(Qt::NoModifier) << QPointF(1, 0) << QVector3D(-0.2f, 0, 0);
    QTest::newRow("pan left") << int(Qt::NoModifier) << QPointF(-1, 0) << QVector3D(0.2f, 0, 0);
    QTest::newRow("pan down") << int(Qt::NoModifier) << QPointF(0, 1) << QVector3D(0, 0.2f, 0);
    QTest::newRow("pan up and right") << int(Qt::NoModifier) << QPointF(2, -1) << QVector3D(-0.4f, -0.2f, 0);
    QTest::newRow("fine pan") << int(Qt::ShiftModifier) << QPointF(1, 0) << QVector3D(-0.02f, 0, 0);
    QTest::newRow("fine pan down") << int(Qt::ShiftModifier) << QPointF(0, 1) << QVector3D(0, 0.02f, 0);
}

void TestF3DWidgetActions::rightDragPans()
{
    QFETCH(int, modifiers);
    QFETCH(QPointF, move);
    QFETCH(QVector3D, panned);
    LoadedView loaded;
    QVERIFY(loaded.open(m_cube));
    F3DWidget &view = *loaded.view;
    F3DWidgetTestAccess::placeCamera(view, QVector3D(0, 0, 200), QVector3D(0, 0, 0));
    drag(&view, Qt::RightButton, Qt::KeyboardModifiers(modifiers), QPointF(100, 100), QPointF(100, 100) + move);
    const QVector3D moved = F3DWidgetTestAccess::focalPoint(view);
    QVERIFY2((moved - panned).length() < 1e-4f,
             qPrintable(QString("%1 %2 %3").arg(moved.x()).arg(moved.y()).arg(moved.z())));
    // The camera moves with its focal point.
    QVERIFY((F3DWidgetTestAccess::position(view) - QVector3D(0, 0, 200) - panned).length() < 1e-4f);

    // Both buttons: the left-button rule applies.
    const QVector3D position = F3DWidgetTestAccess::position(view);
    drag(&view, Qt::LeftButton | Qt::RightButton, Qt::NoModifier, QPointF(100, 100), QPointF(110, 100));
    QVERIFY(F3DWidgetTestAccess::focalPoint(view) == moved);
    QVERIFY(F3DWidgetTestAccess::position(view) != position);
}

void TestF3DWidgetActions::wheelZooms_data()
{
    QTest::addColumn<int>("delta");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<double>("factor");
    QTest::newRow("one notch forward") << 120 << int(Qt::NoModifier) << 1.12;
    QTest::newRow("one notch back") << -120 << int(Qt::NoModifier) << 0.88;
    QTest::newRow("fine") << 120 << int(Qt::ShiftModifier) << 1.012;
}

void TestF3DWidgetActions::wheelZooms()
{
    QFETCH(int, delta);
    QFETCH(int, modifiers);
    QFETCH(double, factor);
    LoadedView loaded;
    QVERIFY(loaded.open(m_cube));
    F3DWidget &view = *loaded.view;
    // A perspective zoom narrows the view angle by the factor.
    const double before = F3DWidgetTestAccess::camera(view).getViewAngle();
    QWheelEvent wheel(QPointF(100, 100), view.mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::KeyboardModifiers(modifiers), Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&view, &wheel);
    const double after = F3DWidgetTestAccess::camera(view).getViewAngle();
    QVERIFY2(qAbs(before / after - factor) < 1e-5, qPrintable(QString::number(before / after, 'g', 10)));
}

void TestF3DWidgetActions::doubleClickResets()
{
    LoadedView loaded;
    QVERIFY(loaded.open(m_cube));
    F3DWidget &view = *loaded.view;
    const QVector3D home = F3DWidgetTestAccess::position(view);
    drag(&view, Qt::LeftButton, Qt::NoModifier, QPointF(100, 100), QPointF(150, 120));
    const QVector3D turned = F3DWidgetTestAccess::position(view);
    QVERIFY(turned != home);

    QTest::mouseDClick(&view, Qt::RightButton, Qt::NoModifier, QPoint(100, 100));
    QCOMPARE(F3DWidgetTestAccess::position(view), turned);
    QTest::mouseDClick(&view, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    QVERIFY((F3DWidgetTestAccess::position(view) - home).length() < 1e-4f);
    QCOMPARE(testlog::lines.filter("[SolidPane] mouseDoubleClickEvent, resetting camera").size(), 1);
}

void TestF3DWidgetActions::optionActions_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QVariant>("after");
    QTest::addColumn<bool>("signal");
    using namespace shortcut;
    const auto row = [](Action action, const char *option, const QVariant &after, bool signal) {
        QTest::newRow(qPrintable(title(action))) << int(action) << option << after << signal;
    };
    // From the options a freshly loaded view starts with.
    row(ToggleOrthographic, "scene.camera.orthographic", true, true);
    row(ToggleAxis, "ui.axis", false, true);
    row(ToggleGrid, "render.grid.enable", false, true);
    row(ToggleEdges, "render.show_edges", true, true);
    row(CyclePointSprites, "model.point_sprites.type", "sphere", true);
    row(ToggleScalarBar, "ui.scalar_bar", true, true);
    row(ToggleMetadata, "ui.metadata", true, true);
    row(ToggleFps, "ui.fps", true, true);
    row(CycleAntialiasing, "render.effect.antialiasing.mode", "fxaa", true);
    row(ToggleArmature, "render.armature.enable", true, false);
    row(ToggleAmbientOcclusion, "render.effect.ambient_occlusion", true, true);
    row(ToggleToneMapping, "render.effect.tone_mapping", true, true);
    row(CycleBlending, "render.effect.blending.mode", "ddp", true);
    row(OpacityUp, "model.color.opacity", 1.0, true);
    row(OpacityDown, "model.color.opacity", 0.9, true);
    row(ToggleAmbientLighting, "render.hdri.ambient", true, true);
    row(CycleBackground, "render.background.skybox", "enabled", true);
    row(BlurAmountUp, "render.background.blur_coc", 25.0, true);
    row(BlurAmountDown, "render.background.blur_coc", 15.0, true);
    row(ToggleVolume, "model.volume.enable", true, true);
    row(InvertVolume, "model.volume.inverse", true, false);
    row(LightIntensityUp, "render.light.intensity", 1.1, false);
    row(LightIntensityDown, "render.light.intensity", 0.9, false);
}

void TestF3DWidgetActions::optionActions()
{
    QFETCH(int, action);
    QFETCH(QString, option);
    QFETCH(QVariant, after);
    QFETCH(bool, signal);
    LoadedView loaded;
    QVERIFY(loaded.open(m_cube));
    F3DWidget &view = *loaded.view;
    QSignalSpy changed(&view, &F3DWidget::sigOptionChanged);
    QVERIFY(view.triggerAction(shortcut::Action(action)));
    const QVariant value = view.getOption(option);
    if (after.typeId() == QMetaType::Double)
        QVERIFY2(qAbs(value.toDouble() - after.toDouble()) < 1e-9, qPrintable(value.toString()));
    else
        QCOMPARE(value, after);
    QCOMPARE(changed.count(), signal ? 1 : 0);
    if (signal)
        QCOMPARE(changed.first().first().value<shortcut::Action>(), shortcut::Action(action));
}

void TestF3DWidgetActions::animationActions()
{
    LoadedView still;
    QVERIFY(still.open(m_cube));
    for (shortcut::Action action : {shortcut::PlayAnimation, shortcut::ToggleAnimationLoop,
                                    shortcut::ToggleAnimationReverse, shortcut::PrevKeyframe,
                                    shortcut::NextKeyframe, shortcut::AnimationSpeedUp})
        QVERIFY2(!still.view->triggerAction(action), qPrintable(shortcut::title(action)));
    QVERIFY(!still.view->triggerAction(shortcut::ToggleSidebar));
    QVERIFY(!still.view->triggerAction(shortcut::ResetViewOptions));
    QVERIFY(!still.view->triggerAction(shortcut::Count));
    QVERIFY(!still.view->triggerAction(shortcut::Action(99)));

    LoadedView loaded;
    QVERIFY(loaded.open(m_animated));
    F3DWidget &view = *loaded.view;
    QSignalSpy changed(&view, &F3DWidget::sigOptionChanged);
    QVERIFY(view.triggerAction(shortcut::PlayAnimation));
    QVERIFY(!view.isAnimationRunning());
    QVERIFY(view.triggerAction(shortcut::ToggleAnimationLoop));
    QVERIFY(!view.isAnimationLoopEnabled());
    QVERIFY(view.triggerAction(shortcut::ToggleAnimationReverse));
    QVERIFY(view.isAnimationReverse());
    view.setAnimationSpeed(3.95);
    QVERIFY(view.triggerAction(shortcut::AnimationSpeedUp));
    QCOMPARE(view.getAnimationSpeed(), 4.0);
    view.setAnimationSpeed(0.25);
    QVERIFY(view.triggerAction(shortcut::AnimationSpeedUp));
    QCOMPARE(view.getAnimationSpeed(), 0.4);
    view.setAnimationSpeed(0.1);
    QVERIFY(view.triggerAction(shortcut::AnimationSpeedDown));
    QCOMPARE(view.getAnimationSpeed(), 0.1);
    QCOMPARE(changed.count(), 5); // loop, reverse and the three speed steps
    view.seekAnimation(1.0);
    QVERIFY(view.triggerAction(shortcut::PrevKeyframe));
    QCOMPARE(view.getAnimationPosition(), 0.0);

    // The up axis flips between +Y and +Z, and reports only a change.
    QVERIFY(view.triggerAction(shortcut::ToggleUpAxis));
    QCOMPARE(view.upDirection(), QString("+Z"));
    QCOMPARE(changed.count(), 6);
    // Pressed again while a reload runs, it changes nothing.
    bool handledDuringReload = false;
    loaded.reads->duringAdd = [&](const QString &, const std::optional<std::string> &) {
        loaded.reads->duringAdd = nullptr;
        handledDuringReload = view.triggerAction(shortcut::ToggleUpAxis);
    };
    QVERIFY(view.setAnimationSelection(0));
    QVERIFY(handledDuringReload);
    QCOMPARE(view.upDirection(), QString("+Z"));
    QCOMPARE(changed.count(), 6);
}

void TestF3DWidgetActions::keyPresses()
{
    QSettings settings(m_dir.filePath("keys.ini"), QSettings::IniFormat);
    // Tab moves the focus before any key handler sees it; bind the sidebar to F2 here.
    settings.setValue("Shortcuts/toggle_sidebar", "F2");
    shortcut::Map map;
    map.load(settings);
    LoadedView loaded;
    QVERIFY(loaded.open(m_cube));
    F3DWidget &view = *loaded.view;

    // Without a map every key goes to the base class.
    QKeyEvent grid(QEvent::KeyPress, Qt::Key_G, Qt::NoModifier, "g");
    QCoreApplication::sendEvent(&view, &grid);
    QCOMPARE(view.getOption("render.grid.enable"), QVariant(true));

    view.setShortcutMap(&map);
    QKeyEvent again(QEvent::KeyPress, Qt::Key_G, Qt::NoModifier, "g");
    QCoreApplication::sendEvent(&view, &again);
    QVERIFY(again.isAccepted());
    QCOMPARE(view.getOption("render.grid.enable"), QVariant(false));

    // The viewer's own actions and unbound keys are left for the parent.
    struct Key
    {
        int key;
        Qt::KeyboardModifiers modifiers;
    };
    for (const Key &key : {Key{Qt::Key_F2, Qt::NoModifier}, Key{Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier},
                           Key{Qt::Key_F12, Qt::NoModifier}, Key{Qt::Key_K, Qt::NoModifier}}) {
        QKeyEvent press(QEvent::KeyPress, key.key, key.modifiers);
        QCoreApplication::sendEvent(&view, &press);
        QVERIFY2(!press.isAccepted(), qPrintable(QKeySequence(key.key | key.modifiers).toString()));
    }
    // A keypad digit selects the same view as the main digit.
    QKeyEvent keypad(QEvent::KeyPress, Qt::Key_5, Qt::KeypadModifier, "5");
    QCoreApplication::sendEvent(&view, &keypad);
    QVERIFY(keypad.isAccepted());
    QTRY_VERIFY_WITH_TIMEOUT(F3DWidgetTestAccess::cameraMoves(view).isEmpty(), 3000);
    // The top view looks from above.
    QVERIFY(F3DWidgetTestAccess::position(view).y() > F3DWidgetTestAccess::focalPoint(view).y());
}

void TestF3DWidgetActions::nodeVisibility()
{
    LoadedView loaded;
    QVERIFY(loaded.open(m_tree));
    F3DWidget &view = *loaded.view;
    const QList<F3DWidget::SceneNode> nodes = view.getSceneHierarchy();
    const auto idOf = [&nodes](const QString &name) {
        for (const F3DWidget::SceneNode &node : nodes)
            if (node.name == name)
                return node.id;
        return -1;
    };
    const auto visible = [&view](int id) {
        for (const F3DWidget::SceneNode &node : view.getSceneHierarchy())
            if (node.id == id)
                return node.visible;
        return false;
    };
    QCOMPARE(nodes.first().name, QString("tree.gltf"));
    QCOMPARE(nodes.first().parentId, -1);
    const int group = idOf("Group"), part = idOf("PartB"), other = idOf("PartA");
    QVERIFY(group >= 0 && part >= 0 && other >= 0);

    // Hiding a parent hides what is under it; the reset brings back the first-load state.
    QVERIFY(view.setNodeVisibility(part, false));
    QVERIFY(view.setNodeVisibility(group, false));
    QVERIFY(!visible(group) && !visible(part) && visible(other));
    QVERIFY(view.resetSceneVisibility());
    QVERIFY(visible(group) && visible(part) && visible(other));
    QVERIFY(view.resetSceneVisibility()); // nothing to change is still a reset

    QSignalSpy errors(&view, &F3DWidget::sigError);
    QVERIFY(!view.setNodeVisibility(9999, false));
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.first().first().toString(), QString("Failed to update node visibility"));

    // While a reload runs, visibility stays as it is.
    bool changedDuringReload = true;
    loaded.reads->duringAdd = [&](const QString &, const std::optional<std::string> &) {
        loaded.reads->duringAdd = nullptr;
        changedDuringReload = view.setNodeVisibility(part, false) || view.resetSceneVisibility();
    };
    QVERIFY(view.setUpDirection("-Z"));
    QVERIFY(!changedDuringReload);
    QVERIFY(view.setUpDirection("+Y"));

    // The first-load record survives a reload. A reload adds the file again,
    // all visible, so the record must differ from that to show it was kept:
    // it stands for a file whose PartA was hidden when first added.
    QCOMPARE(F3DWidgetTestAccess::firstLoadVisibility(view).value(other), true);
    F3DWidgetTestAccess::firstLoadVisibility(view)[other] = false;
    QVERIFY(view.setUpDirection("+Z"));
    QVERIFY(visible(other));
    QVERIFY(view.resetSceneVisibility());
    QVERIFY(!visible(other));
    QVERIFY(visible(group) && visible(part));
}

void TestF3DWidgetActions::failedActionLogsItsReason_data()
{
    QTest::addColumn<bool>("standard");
    QTest::addColumn<QString>("line");
    QTest::newRow("standard exception") << true << "[SolidPane] Error changing up direction : refused by the test";
    QTest::newRow("any other exception") << false << "[SolidPane] Error changing up direction";
}

void TestF3DWidgetActions::failedActionLogsItsReason()
{
    // A key action whose reader throws: the action ends, the view keeps its
    // file and its up direction, and the log says why.
    QFETCH(bool, standard);
    QFETCH(QString, line);
    LoadedView loaded;
    QVERIFY(loaded.open(m_cube));
    F3DWidget &view = *loaded.view;
    loaded.reads->duringAdd = [&](const QString &, const std::optional<std::string> &) {
        loaded.reads->duringAdd = nullptr;
        if (standard)
            throw std::runtime_error("refused by the test");
        throw 1;
    };
    QSignalSpy changed(&view, &F3DWidget::sigOptionChanged);
    QSignalSpy errors(&view, &F3DWidget::sigError);
    testlog::lines.clear();
    QVERIFY(view.triggerAction(shortcut::ToggleUpAxis));
    QCOMPARE(testlog::lines.filter("[SolidPane] Error"), QStringList{line});
    QCOMPARE(changed.count(), 0);
    QCOMPARE(errors.count(), 1);
    QCOMPARE(view.upDirection(), QString("+Y"));
    QCOMPARE(loaded.reads->adds, 3); // the load, the failed reload, the rollback
}

QTEST_MAIN(TestF3DWidgetActions)
#include "tst_f3dwidget_actions.moc"
