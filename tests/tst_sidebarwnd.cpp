// The sidebar controller: its signals and their guards, showing a state,
// the animation controls and the camera tool tips.

#include "childnamed.h"
#include "sidebarwnd.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QBoxLayout>
#include <QLayout>
#include <QMetaMethod>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>

#include <functional>
#include <memory>

using UserAction = std::function<void(SidebarWnd &)>;
// Lets a UserAction be stored in a QVariant, as a test data column requires. It has to stand
// outside the unnamed namespace and before the first use.
Q_DECLARE_METATYPE(UserAction)

namespace {

// The sidebar's own signals, in declaration order.
const char *const signalNames[] = {
    "sigPlayAnimation", "sigSeekAnimation", "sigAnimationSelectionChanged", "sigAnimationLoopChanged",
    "sigAnimationReverseChanged", "sigCameraReset", "sigCameraFront", "sigCameraBack", "sigCameraLeft",
    "sigCameraRight", "sigCameraTop", "sigCameraBottom", "sigUpDirectionChanged", "sigCameraPresetChanged",
    "sigOrthographicChanged", "sigNodeVisibilityChanged", "sigResetSceneHierarchy", "sigShowAxis", "sigShowGrid",
    "sigShowEdge", "sigPointSpritesChanged", "sigShowScalarBar", "sigShowMetadata", "sigShowFPS",
    "sigAntialiasingChanged", "sigShowAmbientOcclusion", "sigShowToneMapping", "sigBlendingChanged",
    "sigShowHdriAmbient", "sigSkyboxChanged", "sigShowVolumeRendering", "sigBlurAmountChanged",
    "sigGridReflectionChanged", "sigOpacityChanged", "sigAnimationSpeedChanged", "sigResetDisplayOptions",
    "sigResetRenderOptions", "sigColoringChanged", "sigBackfaceChanged", "sigUnlitChanged",
    "sigCheckerboardChanged", "sigNormalGlyphsChanged", "sigResetInspectOptions",
};

// One spy per signal of the sidebar, found through its meta-object.
struct SignalSpies
{
    // Runs parallel to names: spies[i] watches the signal names[i]. The pointers are needed
    // because a QSignalSpy is a QObject and can be neither copied nor moved.
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    QStringList names;

    // Watching starts here, so create this after the sidebar has been prepared; whatever the
    // preparation emits is then not counted. The sidebar has to outlive any use of the spies.
    explicit SignalSpies(SidebarWnd &sidebar)
    {
        const QMetaObject *meta = sidebar.metaObject();
        // Starting at methodOffset leaves out the methods inherited from QWidget and QObject. The
        // meta-object lists signals in declaration order, which signalsInDeclarationOrder relies
        // on.
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() != QMetaMethod::Signal)
                continue;
            names << QString::fromLatin1(method.name());
            spies.push_back(std::make_unique<QSignalSpy>(&sidebar, method));
        }
    }

    // "name: count" for every signal that fired.
    QStringList fired() const
    {
        // Silent signals are left out, so a single comparison covers all of them: an empty list
        // means that nothing fired, and one entry means that nothing else did. The order is that
        // of declaration, not of time.
        QStringList out;
        for (std::size_t i = 0; i < spies.size(); ++i) {
            if (!spies[i]->isEmpty())
                out << QStringLiteral("%1: %2").arg(names[int(i)]).arg(spies[i]->count());
        }
        return out;
    }

    // The name has to be one of those in names, without a signature; a name that is not there has
    // no spy to return.
    const QSignalSpy &of(const QString &name) const { return *spies[std::size_t(names.indexOf(name))]; }
};

// Turns on the boolean options set here except animationLoop. richStateIsShown depends on this: it
// expects each check box but the loop box to be checked.
SidebarWnd::State richState()
{
    SidebarWnd::State state;
    state.showAxis = true;
    state.showGrid = true;
    state.showEdges = true;
    state.showScalarBar = true;
    state.showMetadata = true;
    state.showFps = true;
    state.ambientOcclusion = true;
    state.toneMapping = true;
    state.orthographic = true;
    state.hdriAmbient = true;
    state.volumeRendering = true;
    state.unlit = true;
    state.checkerboard = true;
    state.normalGlyphs = true;
    state.hasAnimation = true;
    state.animationPlaying = true;
    state.animationLoop = false;
    state.animationReverse = true;
    // These are the values the signals carry, not the texts in the boxes: "taa" is shown as "TAA"
    // and "sort_cpu" as "Sort (CPU)".
    state.pointSprites = "gaussian";
    state.antialiasing = "taa";
    state.blending = "sort_cpu";
    state.skybox = "blurred";
    state.coloring = "direct";
    state.backface = "hidden";
    state.upDirection = "+Z";
    // Clip and camera indices count from 0, while row 0 of each box stands for "no particular
    // one". Clip 1 is therefore row 2, "Spin", and camera 0 is row 1, "Camera 1".
    state.animationIndex = 1;
    state.cameraCount = 2;
    state.cameraIndex = 0;
    state.opacityPercent = 35;
    state.blurAmount = 70;
    state.gridReflectionPercent = 40;
    // Two decimals tell slider and label apart: the slider takes 224, the label rounds to "2.2x".
    state.animationSpeed = 2.24;
    return state;
}

// The ids 4 and 9 differ from the row positions 0 and 1, so a signal that sent a position instead
// of an id would be noticed. Being two, the nodes both keep a row; a lone root would not.
QList<SidebarWnd::SceneNodeItem> twoNodes()
{
    SidebarWnd::SceneNodeItem a;
    a.id = 4;
    a.name = "Part A";
    SidebarWnd::SceneNodeItem b;
    b.id = 9;
    b.name = "Part B";
    return {a, b};
}

// A sidebar with clips, cameras, a running animation and two scene rows.
struct LoadedSidebar
{
    SidebarWnd sidebar;
    LoadedSidebar()
    {
        // The fields not set below keep their defaults. The animation is thus not playing, which
        // is why a click on the play button reports true in userActionEmits.
        SidebarWnd::State state;
        state.hasAnimation = true;
        // Clip 0 and camera 0 both sit in row 1 of their boxes. Choosing row 0 or row 2 is then a
        // real change; choosing the current row would emit nothing.
        state.animationIndex = 0;
        state.cameraCount = 2;
        state.cameraIndex = 0;
        // With the grid on, the reflection row is shown, and a click on the grid box reports
        // false.
        state.showGrid = true;
        sidebar.setAnimationList({"Move", "Spin"}, 0);
        sidebar.syncControls(state);
        // A duration of 5 s gives the progress slider the range 0 to 5000, so the seek tests can
        // use 2500 and 1200 without being clamped.
        sidebar.updateAnimationProgress(0.5, 5.0);
        sidebar.setSceneHierarchy(twoNodes());
    }
};

// Returns an action to be run later on the sidebar passed to it, so that data rows can be written
// before a sidebar exists. QAbstractButton covers push buttons and check boxes alike. click() does
// nothing on a disabled button.
UserAction clickButton(const char *name)
{
    return [name](SidebarWnd &s) { childNamed<QAbstractButton>(s, name)->click(); };
}

// Stands in for a choice from the list. The box reports a change only if the row differs from the
// current one, so the row has to be picked with the starting state in mind.
UserAction chooseRow(const char *name, int row)
{
    return [name, row](SidebarWnd &s) { childNamed<QComboBox>(s, name)->setCurrentIndex(row); };
}

// setValue keeps to the slider's range and reports only a real change, so the value must lie
// within the range and differ from the one LoadedSidebar leaves.
UserAction moveSlider(const char *name, int value)
{
    return [name, value](SidebarWnd &s) { childNamed<QSlider>(s, name)->setValue(value); };
}

} // namespace

class TestSidebarWnd : public QObject
{
    Q_OBJECT

private slots:
    void signalsInDeclarationOrder();
    void constructionDefaults();
    void syncControlsEmitsNothing_data();
    void syncControlsEmitsNothing();
    void defaultStateHidesAndShowsPlay();
    void richStateIsShown();
    void userActionEmits_data();
    void userActionEmits();
    void playButtonToggles();
    void gridBoxHidesReflectionRowFirst();
    void skyboxShowsBlurRowAlsoWhileUpdating();
    void speedBeyondSliderRange();
    void cameraPresetsRefillOnlyOnCountChange();
    void orthographicWithTheViewsOwnCamera();
    void progressWhileHeldMovesOnlyLabel();
    void progressRange_data();
    void progressRange();
    void cameraToolTips_data();
    void cameraToolTips();
    void userUpDirectionRetitlesFirst();
    void unknownValuesSelectFirstRow();
    void slidersClampAndLabelsFollow();
    void nothingTakesFocus();
};

void TestSidebarWnd::signalsInDeclarationOrder()
{
    SidebarWnd sidebar;
    SignalSpies spies(sidebar);
    QStringList expected;
    for (const char *name : signalNames)
        expected << QString::fromLatin1(name);
    // Adding, removing or moving a signal in the sidebar means editing signalNames too. The
    // comparison covers names and order, not parameter types.
    QCOMPARE(spies.names, expected);
    QCOMPARE(spies.names.size(), 43);
}

// Checks the sidebar before it has been given a state. This differs from what a default State
// produces: here the button says "Pause" and the animation group is shown, there it says "Play"
// and the group is hidden.
void TestSidebarWnd::constructionDefaults()
{
    SidebarWnd sidebar;
    QCOMPARE(childNamed<QPushButton>(sidebar, "pushButton_ani_play")->text(), QStringLiteral("Pause"));
    // The sidebar is not shown in this test, and isVisible() is false for a child as long as its
    // window is hidden. isHidden() tells whether the widget itself was hidden.
    QVERIFY(!childNamed<QWidget>(sidebar, "widget_grp_animation")->isHidden());
    QVERIFY(childNamed<QWidget>(sidebar, "widget_camera_preset")->isHidden());
    QVERIFY(childNamed<QWidget>(sidebar, "widget_grp_scene")->isHidden());
    QVERIFY(childNamed<QWidget>(sidebar, "widget_render_blur")->isHidden());
    QVERIFY(childNamed<QWidget>(sidebar, "checkBox_render_volume")->isHidden());
    // Without a known duration there is nowhere to seek to, so the slider starts out disabled.
    QVERIFY(!childNamed<QSlider>(sidebar, "slider_ani_progress")->isEnabled());

    // The last two boxes depend on the file and are empty until clips and cameras arrive; the
    // others hold fixed choices.
    const std::pair<const char *, int> boxes[] = {
        {"comboBox_camera_up", 6}, {"comboBox_display_point_sprites", 7}, {"comboBox_render_antialiasing", 4},
        {"comboBox_render_blending", 5}, {"comboBox_render_skybox", 3}, {"comboBox_inspect_coloring", 3},
        {"comboBox_inspect_backface", 2}, {"comboBox_ani_clip", 0}, {"comboBox_camera_preset", 0},
    };
    for (const auto &[name, count] : boxes)
        QVERIFY2(childNamed<QComboBox>(sidebar, name)->count() == count, name);
    // Row positions matter, not just texts: row 3 has to be the one that reports "sort_cpu" in
    // userActionEmits.
    QCOMPARE(childNamed<QComboBox>(sidebar, "comboBox_render_blending")->itemText(3), QStringLiteral("Sort (CPU)"));
    QCOMPARE(childNamed<QComboBox>(sidebar, "comboBox_camera_up")->itemText(1), QStringLiteral("+Z"));

    auto *tabs = childNamed<QTabWidget>(sidebar, "tabWidget");
    QVERIFY(tabs->documentMode());
    QCOMPARE(tabs->currentIndex(), 0);
    // Y is up to begin with, which leaves Z for the front. The name is looked up exactly as it is
    // spelled in the sidebar.
    QCOMPARE(childNamed<QPushButton>(sidebar, "pushButton_camera_font")->toolTip(), QStringLiteral("Front (Z)"));
    QVERIFY(childNamed<QLabel>(sidebar, "label_keys")->text().contains("Mouse"));
    QCOMPARE(sidebar.layout()->contentsMargins(), QMargins());
    QCOMPARE(sidebar.layout()->spacing(), 0);
}

void TestSidebarWnd::syncControlsEmitsNothing_data()
{
    QTest::addColumn<SidebarWnd::State>("state");
    QTest::newRow("defaults") << SidebarWnd::State();
    QTest::newRow("every field changed") << richState();
}

void TestSidebarWnd::syncControlsEmitsNothing()
{
    QFETCH(SidebarWnd::State, state);
    // Loading happens before the spies exist, so just the calls below are judged. They start from
    // controls that already hold values and therefore really have to move.
    LoadedSidebar loaded;
    SignalSpies spies(loaded.sidebar);
    loaded.sidebar.syncControls(state);
    // The box is emptied, refilled and given another selection, steps at which a combo box reports
    // changes of its own. None of them may leave the sidebar.
    loaded.sidebar.setAnimationList({"A", "B", "C"}, 2);
    loaded.sidebar.updateAnimationProgress(1.0, 3.0);
    // Going back to the defaults moves the controls the other way, so after richState() switching
    // off is covered as well as switching on.
    loaded.sidebar.syncControls(SidebarWnd::State());
    QCOMPARE(spies.fired(), QStringList());
}

void TestSidebarWnd::defaultStateHidesAndShowsPlay()
{
    LoadedSidebar loaded;
    SidebarWnd &sidebar = loaded.sidebar;
    // Syncing defaults onto a loaded sidebar has to undo what was shown before: the hidden rows
    // must be hidden again, not merely left as built.
    sidebar.syncControls(SidebarWnd::State());
    for (const char *name : {"widget_grp_animation", "widget_camera_preset", "widget_render_blur",
                             "widget_render_grid_reflection", "checkBox_render_volume"})
        QVERIFY2(childNamed<QWidget>(sidebar, name)->isHidden(), name);
    QCOMPARE(childNamed<QPushButton>(sidebar, "pushButton_ani_play")->text(), QStringLiteral("Play"));
    // A camera count of 0 empties the box, including the "Default" entry.
    QCOMPARE(childNamed<QComboBox>(sidebar, "comboBox_camera_preset")->count(), 0);
    // The slider was enabled while loading; a state without an animation disables it again.
    QVERIFY(!childNamed<QSlider>(sidebar, "slider_ani_progress")->isEnabled());
    QCOMPARE(childNamed<QLabel>(sidebar, "label_ani_speed_val")->text(), QStringLiteral("1.0x"));
}

void TestSidebarWnd::richStateIsShown()
{
    SidebarWnd sidebar;
    // The list comes first with no clip chosen (-1). The selection "Spin" checked below must
    // therefore come from the state's animationIndex.
    sidebar.setAnimationList({"Move", "Spin"}, -1);
    const SidebarWnd::State state = richState();
    sidebar.syncControls(state);

    // Goes through all check boxes found in the sidebar, so a new box needs a value in richState()
    // and a place in syncControls, or it fails here by name.
    for (QCheckBox *box : sidebar.findChildren<QCheckBox *>()) {
        const bool expected = box->objectName() != QLatin1String("checkBox_ani_loop");
        QVERIFY2(box->isChecked() == expected, qPrintable(box->objectName()));
    }
    const std::pair<const char *, QString> boxes[] = {
        {"comboBox_display_point_sprites", "Gaussian"}, {"comboBox_render_antialiasing", "TAA"},
        {"comboBox_render_blending", "Sort (CPU)"}, {"comboBox_render_skybox", "Blurred"},
        {"comboBox_inspect_coloring", "Direct"}, {"comboBox_inspect_backface", "Hidden"},
        {"comboBox_camera_up", "+Z"}, {"comboBox_ani_clip", "Spin"}, {"comboBox_camera_preset", "Camera 1"},
    };
    for (const auto &[name, text] : boxes)
        QVERIFY2(childNamed<QComboBox>(sidebar, name)->currentText() == text, name);

    const std::pair<const char *, QString> labels[] = {
        {"label_render_opacity_val", "35%"}, {"label_render_blur_coc_val", "70"},
        {"label_render_grid_reflection_val", "40%"}, {"label_ani_speed_val", "2.2x"},
    };
    for (const auto &[name, text] : labels)
        QVERIFY2(childNamed<QLabel>(sidebar, name)->text() == text, name);
    // 2.24 x 100 is 224: the slider counts in hundredths and keeps more than the one decimal of
    // the label.
    QCOMPARE(childNamed<QSlider>(sidebar, "slider_ani_speed")->value(), 224);

    for (const char *name : {"widget_grp_animation", "widget_camera_preset", "widget_render_blur",
                             "widget_render_grid_reflection", "checkBox_render_volume"})
        QVERIFY2(!childNamed<QWidget>(sidebar, name)->isHidden(), name);
    QVERIFY(childNamed<QSlider>(sidebar, "slider_ani_progress")->isEnabled());
    QCOMPARE(childNamed<QPushButton>(sidebar, "pushButton_ani_play")->text(), QStringLiteral("Pause"));
    // With +Z up, Z moves from the front button to the top button.
    QCOMPARE(childNamed<QPushButton>(sidebar, "pushButton_camera_top")->toolTip(), QStringLiteral("Top (Z)"));

    // A volume file offers the box even while volume rendering is off.
    SidebarWnd::State volumeFile;
    volumeFile.volumeFile = true;
    sidebar.syncControls(volumeFile);
    QVERIFY(!childNamed<QWidget>(sidebar, "checkBox_render_volume")->isHidden());
    QVERIFY(!childNamed<QCheckBox>(sidebar, "checkBox_render_volume")->isChecked());
}

void TestSidebarWnd::userActionEmits_data()
{
    // Each row gives an action, the one signal it must cause and the arguments of that signal.
    // They all start from a fresh LoadedSidebar, so the expected values depend on the state set up
    // there.
    QTest::addColumn<UserAction>("action");
    QTest::addColumn<QString>("signal");
    QTest::addColumn<QVariantList>("arguments");

    // Shortens the rows; leaving out the last argument means a signal without parameters.
    const auto row = [](const char *tag, UserAction action, const char *signal, QVariantList arguments = {}) {
        QTest::newRow(tag) << action << QString::fromLatin1(signal) << arguments;
    };
    row("play", clickButton("pushButton_ani_play"), "sigPlayAnimation", {true});
    row("seek on release", [](SidebarWnd &s) {
        auto *slider = childNamed<QSlider>(s, "slider_ani_progress");
        // Pressing, moving and releasing imitate a drag. The seek is expected on release, and 2500
        // on the millisecond slider is reported as 2.5 seconds.
        slider->setSliderDown(true);
        slider->setValue(2500);
        slider->setSliderDown(false);
    }, "sigSeekAnimation", {2.5});
    // The index reported is the row minus one: row 0 stands for all clips and gives -1, row 2
    // gives 1.
    row("all animations", chooseRow("comboBox_ani_clip", 0), "sigAnimationSelectionChanged", {-1});
    row("second clip", chooseRow("comboBox_ani_clip", 2), "sigAnimationSelectionChanged", {1});
    // Looping is on by default, so the first click turns it off.
    row("loop", clickButton("checkBox_ani_loop"), "sigAnimationLoopChanged", {false});
    row("reverse", clickButton("checkBox_ani_reverse"), "sigAnimationReverseChanged", {true});
    row("camera reset", clickButton("pushButton_camera_reset"), "sigCameraReset");
    row("front", clickButton("pushButton_camera_font"), "sigCameraFront");
    row("back", clickButton("pushButton_camera_back"), "sigCameraBack");
    row("left", clickButton("pushButton_camera_left"), "sigCameraLeft");
    row("right", clickButton("pushButton_camera_right"), "sigCameraRight");
    row("top", clickButton("pushButton_camera_top"), "sigCameraTop");
    row("bottom", clickButton("pushButton_camera_btm"), "sigCameraBottom");
    row("up direction", chooseRow("comboBox_camera_up", 4), "sigUpDirectionChanged", {QStringLiteral("+X")});
    // Cameras follow the same rule as clips: row 0 gives -1 for the default camera, row 2 gives 1.
    row("default preset", chooseRow("comboBox_camera_preset", 0), "sigCameraPresetChanged", {-1});
    row("second camera", chooseRow("comboBox_camera_preset", 2), "sigCameraPresetChanged", {1});
    // Offered with the view's own camera only (see orthographicWithTheViewsOwnCamera).
    row("orthographic", [](SidebarWnd &s) {
            // LoadedSidebar has chosen a camera of the file, which disables the box, and click()
            // would then do nothing. This state goes back to the view's own camera first; the sync
            // emits nothing, so the count stays at one.
            SidebarWnd::State ownCamera;
            ownCamera.cameraCount = 2;
            s.syncControls(ownCamera);
            childNamed<QAbstractButton>(s, "checkBox_camera_orthographic")->click();
        }, "sigOrthographicChanged", {true});
    row("node visibility", [](SidebarWnd &s) {
        auto *tree = childNamed<QTreeWidget>(s, "treeWidget_scene");
        // Changes the item directly instead of clicking. The signal carries id 9 of the second
        // node, not its row 1.
        tree->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    }, "sigNodeVisibilityChanged", {9, false});
    row("scene reset", clickButton("pushButton_scene_reset"), "sigResetSceneHierarchy");
    row("axis", clickButton("checkBox_display_axis"), "sigShowAxis", {true});
    row("grid", clickButton("checkBox_display_grid"), "sigShowGrid", {false});
    row("edge", clickButton("checkBox_display_edge"), "sigShowEdge", {true});
    // Row 6 is the last of the seven entries, so a value table shorter than the box would show up
    // here.
    row("point sprites", chooseRow("comboBox_display_point_sprites", 6), "sigPointSpritesChanged",
        {QStringLiteral("cross")});
    row("scalar bar", clickButton("checkBox_display_scalar_bar"), "sigShowScalarBar", {true});
    row("metadata", clickButton("checkBox_display_metadata"), "sigShowMetadata", {true});
    row("fps", clickButton("checkBox_display_fps"), "sigShowFPS", {true});
    row("antialiasing", chooseRow("comboBox_render_antialiasing", 2), "sigAntialiasingChanged",
        {QStringLiteral("ssaa")});
    row("ambient occlusion", clickButton("checkBox_render_ambient_occlusion"), "sigShowAmbientOcclusion", {true});
    row("tone mapping", clickButton("checkBox_render_tone_mapping"), "sigShowToneMapping", {true});
    row("blending", chooseRow("comboBox_render_blending", 3), "sigBlendingChanged", {QStringLiteral("sort_cpu")});
    row("hdri ambient", clickButton("checkBox_render_hdri_ambient"), "sigShowHdriAmbient", {true});
    row("skybox", chooseRow("comboBox_render_skybox", 1), "sigSkyboxChanged", {QStringLiteral("enabled")});
    // The box is hidden in this state, but click() asks only whether a button is enabled, so the
    // action still works.
    row("volume", clickButton("checkBox_render_volume"), "sigShowVolumeRendering", {true});
    // The blur amount is passed on as the slider's integer, unlike the next two rows, which are
    // divided by 100: 30 becomes 0.3 and 50 becomes 0.5. State, in contrast, holds those two as
    // percentages.
    row("blur", moveSlider("slider_render_blur_coc", 55), "sigBlurAmountChanged", {55});
    row("grid reflection", moveSlider("slider_render_grid_reflection", 30), "sigGridReflectionChanged", {0.3});
    row("opacity", moveSlider("slider_render_opacity", 50), "sigOpacityChanged", {0.5});
    // Hundredths again: 250 becomes a speed of 2.5.
    row("speed", moveSlider("slider_ani_speed", 250), "sigAnimationSpeedChanged", {2.5});
    row("display reset", clickButton("pushButton_display_reset"), "sigResetDisplayOptions");
    row("render reset", clickButton("pushButton_render_reset"), "sigResetRenderOptions");
    row("coloring", chooseRow("comboBox_inspect_coloring", 1), "sigColoringChanged", {QStringLiteral("scivis")});
    row("backface", chooseRow("comboBox_inspect_backface", 1), "sigBackfaceChanged", {QStringLiteral("hidden")});
    row("unlit", clickButton("checkBox_inspect_unlit"), "sigUnlitChanged", {true});
    row("checkerboard", clickButton("checkBox_inspect_checkerboard"), "sigCheckerboardChanged", {true});
    row("normals", clickButton("checkBox_inspect_normals"), "sigNormalGlyphsChanged", {true});
    row("inspect reset", clickButton("pushButton_inspect_reset"), "sigResetInspectOptions");
}

void TestSidebarWnd::userActionEmits()
{
    QFETCH(UserAction, action);
    QFETCH(QString, signal);
    QFETCH(QVariantList, arguments);

    LoadedSidebar loaded;
    SignalSpies spies(loaded.sidebar);
    action(loaded.sidebar);
    // Requires the expected signal exactly once and no other at all. A control that updates a
    // second one, such as the grid box and its reflection row, must not set off that one's signal.
    QCOMPARE(spies.fired(), QStringList{signal + QStringLiteral(": 1")});
    const QVariantList emitted = spies.of(signal).first();
    // Checked before the loop, so that no argument is read past the end of the list.
    QCOMPARE(emitted.size(), arguments.size());
    for (int i = 0; i < arguments.size(); ++i) {
        // Doubles are compared as such, because QCOMPARE then allows a tiny relative difference; a
        // quotient such as 30 / 100 need not match a literal to the last bit.
        if (arguments[i].typeId() == QMetaType::Double)
            QCOMPARE(emitted[i].toDouble(), arguments[i].toDouble());
        else
            QCOMPARE(emitted[i], arguments[i]);
    }
}

void TestSidebarWnd::playButtonToggles()
{
    // The button names the action that the next click performs, and it starts as "Pause". So the
    // first click reports false and the second true.
    SidebarWnd sidebar;
    QSignalSpy play(&sidebar, &SidebarWnd::sigPlayAnimation);
    auto *button = childNamed<QPushButton>(sidebar, "pushButton_ani_play");
    button->click();
    // The text changes with the click itself, without waiting for the view to answer through
    // syncControls.
    QCOMPARE(button->text(), QStringLiteral("Play"));
    button->click();
    QCOMPARE(button->text(), QStringLiteral("Pause"));
    // The state overrules the text left by the clicks: the button goes back to "Play", so the next
    // click must report true again. The count of 3 below shows that the sync itself emitted
    // nothing.
    sidebar.syncControls(SidebarWnd::State()); // not playing
    button->click();
    QCOMPARE(button->text(), QStringLiteral("Pause"));
    QCOMPARE(play.count(), 3);
    QCOMPARE(play.at(0).first().toBool(), false);
    QCOMPARE(play.at(1).first().toBool(), true);
    QCOMPARE(play.at(2).first().toBool(), true);
}

void TestSidebarWnd::gridBoxHidesReflectionRowFirst()
{
    LoadedSidebar loaded;
    auto *row = childNamed<QWidget>(loaded.sidebar, "widget_render_grid_reflection");
    QVERIFY(!row->isHidden());
    QList<bool> hiddenAtEmit;
    // The slot runs inside the emit, so it sees the row as a receiver of the signal would. Looking
    // after click() could not tell which of the two came first.
    connect(&loaded.sidebar, &SidebarWnd::sigShowGrid, this, [&](bool) { hiddenAtEmit << row->isHidden(); });
    childNamed<QCheckBox>(loaded.sidebar, "checkBox_display_grid")->click();
    // The grid starts on; this click turns it off, and the row was already hidden when the signal
    // went out. The second click shows it again, also before the signal.
    QCOMPARE(hiddenAtEmit, QList<bool>{true});
    childNamed<QCheckBox>(loaded.sidebar, "checkBox_display_grid")->click();
    QCOMPARE(hiddenAtEmit, (QList<bool>{true, false}));
}

void TestSidebarWnd::skyboxShowsBlurRowAlsoWhileUpdating()
{
    SidebarWnd sidebar;
    auto *blur = childNamed<QWidget>(sidebar, "widget_render_blur");
    auto *skybox = childNamed<QComboBox>(sidebar, "comboBox_render_skybox");
    skybox->setCurrentIndex(2); // "Blurred"
    QVERIFY(!blur->isHidden());
    // Row 1 shows a skybox without blur, so the amount has nothing to act on and its row goes.
    skybox->setCurrentIndex(1);
    QVERIFY(blur->isHidden());

    SidebarWnd::State state;
    state.skybox = "blurred";
    // syncControls keeps the sidebar's signals quiet, yet the row must still follow the box.
    // Making the row depend on the outgoing signal would leave it hidden here.
    sidebar.syncControls(state);
    QVERIFY(!blur->isHidden());
}

void TestSidebarWnd::speedBeyondSliderRange()
{
    SidebarWnd sidebar;
    SidebarWnd::State state;
    state.animationSpeed = 5.0;
    sidebar.syncControls(state);
    auto *slider = childNamed<QSlider>(sidebar, "slider_ani_speed");
    // A speed of 5.0 would be 500 on a slider that ends at 400. The slider stops there, but the
    // label keeps the true speed, and the clamping is not reported as a choice by the user.
    QCOMPARE(slider->value(), 400);
    QCOMPARE(childNamed<QLabel>(sidebar, "label_ani_speed_val")->text(), QStringLiteral("5.0x"));

    QSignalSpy speed(&sidebar, &SidebarWnd::sigAnimationSpeedChanged);
    slider->setValue(500);
    QCOMPARE(speed.count(), 0); // already at the maximum: nothing moved
    slider->setValue(390);
    // 1000 is clamped to 400, which is a move from 390 and so counts as the second signal. From
    // then on the label follows the slider, and 5.0x gives way to 4.0x.
    slider->setValue(1000);
    QCOMPARE(speed.count(), 2);
    QCOMPARE(speed.last().first().toDouble(), 4.0);
    QCOMPARE(childNamed<QLabel>(sidebar, "label_ani_speed_val")->text(), QStringLiteral("4.0x"));
}

void TestSidebarWnd::orthographicWithTheViewsOwnCamera()
{
    SidebarWnd sidebar;
    auto *box = childNamed<QCheckBox>(sidebar, "checkBox_camera_orthographic");
    SidebarWnd::State state;
    state.cameraCount = 2;
    // An index of 0 or more picks a camera of the file; -1 below is the view's own.
    state.cameraIndex = 1;
    state.orthographic = true;
    sidebar.syncControls(state);
    // A camera of the file keeps its own projection: nothing to switch, and the tooltip says why.
    QVERIFY(!box->isEnabled());
    // Disabled does not mean cleared: the box goes on showing the state's orthographic flag.
    QVERIFY(box->isChecked());
    QVERIFY(box->toolTip().contains("camera of the file"));
    state.cameraIndex = -1;
    sidebar.syncControls(state);
    QVERIFY(box->isEnabled());
    // The explanation has to go once the box can be used again.
    QVERIFY(box->toolTip().isEmpty());
}

void TestSidebarWnd::cameraPresetsRefillOnlyOnCountChange()
{
    SidebarWnd sidebar;
    auto *presets = childNamed<QComboBox>(sidebar, "comboBox_camera_preset");
    SidebarWnd::State state;
    state.cameraCount = 2;
    // Index 7 is past the end of two cameras, so the last row is selected. Two cameras make three
    // rows, as "Default" comes first.
    state.cameraIndex = 7;
    sidebar.syncControls(state);
    QCOMPARE(presets->count(), 3);
    QCOMPARE(presets->itemText(0), QStringLiteral("Default"));
    QCOMPARE(presets->itemText(2), QStringLiteral("Camera 2"));
    QCOMPARE(presets->currentIndex(), 2);

    // Clearing a combo box removes its rows, so this spy stays at 0 as long as the entries are
    // left in place.
    QSignalSpy removed(presets->model(), &QAbstractItemModel::rowsRemoved);
    // The count stays at 2: just the selection moves, to row 0.
    state.cameraIndex = -1;
    sidebar.syncControls(state);
    QCOMPARE(removed.count(), 0);
    QCOMPARE(presets->currentIndex(), 0);

    state.cameraIndex = -5; // clamped to the default camera
    // The new count forces a refill, giving three cameras and "Default".
    state.cameraCount = 3;
    sidebar.syncControls(state);
    QCOMPARE(presets->count(), 4);
    QCOMPARE(presets->currentIndex(), 0);
}

void TestSidebarWnd::progressWhileHeldMovesOnlyLabel()
{
    LoadedSidebar loaded;
    SidebarWnd &sidebar = loaded.sidebar;
    auto *slider = childNamed<QSlider>(sidebar, "slider_ani_progress");
    auto *label = childNamed<QLabel>(sidebar, "label_ani_progress_val");
    QSignalSpy seek(&sidebar, &SidebarWnd::sigSeekAnimation);

    // From here on the user holds the handle. Playback goes on sending positions, and these must
    // not pull it away.
    slider->setSliderDown(true);
    slider->setValue(1200);
    sidebar.updateAnimationProgress(3.21, 5.0);
    QCOMPARE(slider->value(), 1200);
    // The label still follows playback: 3.21 rounds to "3.2", although the handle stands at 1200.
    QCOMPARE(label->text(), QStringLiteral("3.2 / 5.0"));
    QCOMPARE(seek.count(), 0);
    slider->setSliderDown(false);
    // Nothing was sent during the drag; the release sends one seek, to where the handle was left:
    // 1200 ms is 1.2 s, not the 3.21 s reported meanwhile.
    QCOMPARE(seek.count(), 1);
    QCOMPARE(seek.first().first().toDouble(), 1.2);

    sidebar.updateAnimationProgress(3.21, 5.0);
    // Once released, the slider follows playback again: 3.21 s is 3210.
    QCOMPARE(slider->value(), 3210);
}

void TestSidebarWnd::progressRange_data()
{
    QTest::addColumn<double>("position");
    QTest::addColumn<double>("duration");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("label");

    // Even without a duration the maximum is 1, so the slider keeps a range that is not empty.
    QTest::newRow("nothing") << 0.0 << 0.0 << 1 << 0 << "0.0 / 0.0";
    // 0.001 s is one millisecond, the shortest duration that reaches the maximum of 1 by itself.
    QTest::newRow("one millisecond") << 0.0 << 0.001 << 1 << 0 << "0.0 / 0.0";
    QTest::newRow("half way") << 1.0 << 2.0 << 2000 << 1000 << "1.0 / 2.0";
    // The slider stays within its range, but the label shows the position as given. The next row
    // does the same at the lower end.
    QTest::newRow("past the end") << 3.0 << 2.0 << 2000 << 2000 << "3.0 / 2.0";
    QTest::newRow("before the start") << -1.0 << 2.0 << 2000 << 0 << "-1.0 / 2.0";
}

void TestSidebarWnd::progressRange()
{
    QFETCH(double, position);
    QFETCH(double, duration);
    QFETCH(int, maximum);
    QFETCH(int, value);
    QFETCH(QString, label);
    SidebarWnd sidebar;
    SignalSpies spies(sidebar);
    sidebar.updateAnimationProgress(position, duration);
    auto *slider = childNamed<QSlider>(sidebar, "slider_ani_progress");
    QCOMPARE(slider->minimum(), 0);
    QCOMPARE(slider->maximum(), maximum);
    QCOMPARE(slider->value(), value);
    QCOMPARE(childNamed<QLabel>(sidebar, "label_ani_progress_val")->text(), label);
    // The slider's range and value have changed, but that was not the user's doing, so no seek may
    // be sent.
    QCOMPARE(spies.fired(), QStringList());
}

void TestSidebarWnd::cameraToolTips_data()
{
    // Three axis letters are enough for six buttons: front and back share one, as do left and
    // right, and top and bottom.
    QTest::addColumn<QString>("up");
    QTest::addColumn<QString>("front");
    QTest::addColumn<QString>("right");
    QTest::addColumn<QString>("top");
    QTest::newRow("+Y") << "+Y" << "Z" << "X" << "Y";
    // The sign is dropped: turning the model upside down leaves the letters as they are for +Y.
    QTest::newRow("-Y") << "-Y" << "Z" << "X" << "Y";
    QTest::newRow("+Z") << "+Z" << "Y" << "X" << "Z";
    QTest::newRow("+X") << "+X" << "Z" << "Y" << "X";
    // A direction that is not in the list is treated like +Y, the first row of the box.
    QTest::newRow("unknown") << "up" << "Z" << "X" << "Y";
}

void TestSidebarWnd::cameraToolTips()
{
    QFETCH(QString, up);
    QFETCH(QString, front);
    QFETCH(QString, right);
    QFETCH(QString, top);
    SidebarWnd sidebar;
    SidebarWnd::State state;
    state.upDirection = up;
    sidebar.syncControls(state);
    const std::pair<const char *, QString> tips[] = {
        {"pushButton_camera_font", "Front (" + front + ")"}, {"pushButton_camera_back", "Back (" + front + ")"},
        {"pushButton_camera_left", "Left (" + right + ")"}, {"pushButton_camera_right", "Right (" + right + ")"},
        {"pushButton_camera_top", "Top (" + top + ")"}, {"pushButton_camera_btm", "Bottom (" + top + ")"},
    };
    for (const auto &[name, tip] : tips)
        QCOMPARE(childNamed<QPushButton>(sidebar, name)->toolTip(), tip);
}

void TestSidebarWnd::userUpDirectionRetitlesFirst()
{
    SidebarWnd sidebar;
    auto *top = childNamed<QPushButton>(sidebar, "pushButton_camera_top");
    QString tipAtEmit;
    // Reads the tip during the emit. A receiver may thus count on the buttons already being titled
    // for the new direction; if the signal never came, the string would stay empty and the check
    // fail.
    connect(&sidebar, &SidebarWnd::sigUpDirectionChanged, this, [&](const QString &) { tipAtEmit = top->toolTip(); });
    childNamed<QComboBox>(sidebar, "comboBox_camera_up")->setCurrentIndex(1); // "+Z"
    QCOMPARE(tipAtEmit, QStringLiteral("Top (Z)"));
}

void TestSidebarWnd::unknownValuesSelectFirstRow()
{
    SidebarWnd sidebar;
    SidebarWnd::State state = richState();
    // Values are compared with regard to case: "TAA" is the text shown, not the value "taa", so
    // the box falls back to its first row, "Off".
    state.antialiasing = "TAA";
    state.blending = "";
    state.upDirection = "y";
    sidebar.syncControls(state);
    QCOMPARE(childNamed<QComboBox>(sidebar, "comboBox_render_antialiasing")->currentText(), QStringLiteral("Off"));
    QCOMPARE(childNamed<QComboBox>(sidebar, "comboBox_render_blending")->currentText(), QStringLiteral("Off"));
    QCOMPARE(childNamed<QComboBox>(sidebar, "comboBox_camera_up")->currentText(), QStringLiteral("+Y"));

    // After clear() a box reports row -1, which maps to the table's first value.
    QSignalSpy coloring(&sidebar, &SidebarWnd::sigColoringChanged);
    // Clearing moves the box from a selected row to none, which counts as one change.
    childNamed<QComboBox>(sidebar, "comboBox_inspect_coloring")->clear();
    QCOMPARE(coloring.count(), 1);
    QCOMPARE(coloring.first().first().toString(), QStringLiteral("material"));
}

void TestSidebarWnd::slidersClampAndLabelsFollow()
{
    SidebarWnd sidebar;
    SidebarWnd::State state;
    // Out-of-range values are brought to the nearest end of the slider, and these labels show the
    // result: 150 becomes 100%, -4 becomes 0. The speed label differs, as it keeps the value it
    // was given.
    state.opacityPercent = 150;
    state.blurAmount = -4;
    state.gridReflectionPercent = 101;
    sidebar.syncControls(state);
    QCOMPARE(childNamed<QLabel>(sidebar, "label_render_opacity_val")->text(), QStringLiteral("100%"));
    QCOMPARE(childNamed<QLabel>(sidebar, "label_render_blur_coc_val")->text(), QStringLiteral("0"));
    QCOMPARE(childNamed<QLabel>(sidebar, "label_render_grid_reflection_val")->text(), QStringLiteral("100%"));
}

void TestSidebarWnd::nothingTakesFocus()
{
    // Beside a widget that holds the focus, as the 3D view does.
    QWidget window;
    // View, sidebar and layout belong to the window, which deletes them when the test ends.
    auto *view = new QWidget(&window);
    // The view needs a policy that accepts focus by click and by Tab, as the widget that keeps the
    // keyboard.
    view->setFocusPolicy(Qt::StrongFocus);
    auto *sidebar = new SidebarWnd(&window);
    auto *row = new QHBoxLayout(&window);
    row->addWidget(view, 1);
    row->addWidget(sidebar);
    sidebar->updateDPR(1.0);
    // The fields are id, parent, name, visible and collapsed. The lone root is left out, so the
    // tree has the rows "Part" and "Other"; filling it first brings its widgets into the check
    // below.
    sidebar->setSceneHierarchy({{1, -1, "Root", true, false}, {2, 1, "Part", true, false}, {3, 1, "Other", false, false}});
    window.resize(600, 800);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    view->setFocus();
    // Activation is a request to the window system and takes effect later, so the focus has to be
    // waited for. Without it, the last check would prove nothing.
    QVERIFY(QTest::qWaitFor([view] { return view->hasFocus(); }));

    // Every widget of the sidebar, whatever its class.
    for (QWidget *widget : sidebar->findChildren<QWidget *>())
        QVERIFY2(widget->focusPolicy() == Qt::NoFocus,
                 qPrintable(QString("%1 %2").arg(widget->metaObject()->className(), widget->objectName())));

    // A click into the Keys page's text leaves the keys with the view.
    childNamed<QTabWidget>(*sidebar, "tabWidget")->setCurrentIndex(2);
    // The third page has just been chosen; on any other page the label would be hidden and the
    // click would test nothing.
    auto *keys = childNamed<QLabel>(*sidebar, "label_keys");
    QVERIFY(keys->isVisible());
    QTest::mouseClick(keys, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    // The policy check alone does not cover this: a label with selectable text or links could
    // still take the focus when clicked.
    QVERIFY(view->hasFocus());
}

// Supplies main() with a QApplication, which widgets need. The include below is required because
// the Q_OBJECT class is declared in this .cpp and not in a header.
QTEST_MAIN(TestSidebarWnd)
#include "tst_sidebarwnd.moc"
