// The viewer with its sidebar on a real engine: every sidebar signal reaches
// the view and, for the stored choices, the settings file; the resets restore
// their own group only; the settings follow the view between previews.

#include "f3dwidget.h"
#include "fixtures.h"
#include "host/viewerbase.h"
#include "host/viewoptions.h"
#include "loadedview.h"
#include "sidebarwnd.h"
#include "solidpane.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaMethod>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <functional>

#include <unistd.h>

namespace {

// One preview as the host makes it: option record, load start, layouts.
class Preview
{
public:
    explicit Preview(const QString &path, const QStringList &args = {})
    {
        m_options.record()->path = path;
        m_options.record()->properties.insert("plugin_cmd", args);
        auto *column = new QVBoxLayout(&window);
        auto *tools = new QHBoxLayout;
        column->addLayout(tools);
        pane = new SolidPane(&window);
        column->addWidget(pane);
        commands = std::make_unique<QSignalSpy>(pane, &ViewerBase::sigCommand);
        skimo::ViewerAccess::record(pane)->options = &m_options;
        skimo::ViewerAccess::record(pane)->loadStart = skimo::monotonicNanoseconds();
        skimo::ViewerAccess::load(pane, skimo::ViewerAccess::record(pane)->layout, tools);
        view = pane->findChild<F3DWidget *>();
        sidebar = pane->findChild<SidebarWnd *>();
        window.resize(900, 600);
    }
    ~Preview() { delete static_cast<QWidget *>(pane); }

    bool show()
    {
        QSignalSpy loaded(view, &F3DWidget::sigLoaded);
        window.show();
        if (!loaded.wait(30000))
            return false;
        QTest::qWait(50); // the sidebar's visibility is applied from the event loop
        return true;
    }

    // Emits a sidebar signal by its signature, as a control would.
    void emitSidebar(const char *signature, const QVariantList &args = {})
    {
        const QMetaObject *meta = sidebar->metaObject();
        const QMetaMethod signal = meta->method(meta->indexOfSignal(QMetaObject::normalizedSignature(signature)));
        QVERIFY2(signal.isValid(), signature);
        QGenericArgument a[2];
        for (int i = 0; i < args.size(); ++i)
            a[i] = QGenericArgument(args[i].typeName(), args[i].constData());
        QVERIFY(signal.invoke(sidebar, Qt::DirectConnection, a[0], a[1]));
    }

    template <typename T> T *control(const char *name) { return sidebar->findChild<T *>(name); }

    QWidget window;
    SolidPane *pane = nullptr;
    F3DWidget *view = nullptr;
    SidebarWnd *sidebar = nullptr;
    std::unique_ptr<QSignalSpy> commands;

private:
    ViewOptions m_options;
};

// The settings file as it is on disk now (not what a QSettings object holds).
QMap<QString, QString> keysOnDisk(const QString &path)
{
    QMap<QString, QString> keys;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return keys;
    bool general = true;
    for (const QByteArray &raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith('['))
            general = line == "[General]";
        const int equals = line.indexOf('=');
        if (general && equals > 0)
            keys.insert(line.left(equals), line.mid(equals + 1));
    }
    return keys;
}

// One sidebar signal: what it needs, what it must change, what it must store.
struct SignalRow
{
    const char *signature;
    const char *model; // "cube", "animated" or "cameras"
    std::function<QVariantList(F3DWidget &)> args;
    std::function<bool(F3DWidget &)> changed;
    const char *key = nullptr;  // the settings key written at once, or null: none
    const char *stored = nullptr;
    std::function<void(Preview &)> prepare = {};
};

QVariantList none(F3DWidget &)
{
    return {};
}
template <typename T> std::function<QVariantList(F3DWidget &)> with(T value)
{
    return [value](F3DWidget &) { return QVariantList{QVariant::fromValue(value)}; };
}
std::function<bool(F3DWidget &)> optionIs(const char *name, const QVariant &value)
{
    return [name, value](F3DWidget &view) {
        const QVariant actual = view.getOption(name);
        if (value.typeId() == QMetaType::Double)
            return qAbs(actual.toDouble() - value.toDouble()) < 1e-9;
        return actual == value;
    };
}
std::function<bool(F3DWidget &)> moves()
{
    return [](F3DWidget &view) { return F3DWidgetTestAccess::cameraMoves(view).size() == 1; };
}
int nodeNamed(F3DWidget &view, const QString &name)
{
    for (const F3DWidget::SceneNode &node : view.getSceneHierarchy())
        if (node.name == name)
            return node.id;
    return -1;
}
bool nodeVisible(F3DWidget &view, const QString &name)
{
    for (const F3DWidget::SceneNode &node : view.getSceneHierarchy())
        if (node.name == name)
            return node.visible;
    return false;
}

const std::vector<SignalRow> &signalRows()
{
    static const std::vector<SignalRow> rows = {
        {"sigPlayAnimation(bool)", "animated", with(false), [](F3DWidget &v) { return !v.isAnimationRunning(); }},
        {"sigSeekAnimation(double)", "animated", with(1.5),
         [](F3DWidget &v) { return v.getAnimationPosition() >= 1.5 && v.getAnimationPosition() < 1.9; }},
        {"sigAnimationSelectionChanged(int)", "animated", with(1), [](F3DWidget &v) { return v.getAnimationSelection() == 1; }},
        {"sigAnimationLoopChanged(bool)", "animated", with(false), [](F3DWidget &v) { return !v.isAnimationLoopEnabled(); }},
        {"sigAnimationReverseChanged(bool)", "animated", with(true), [](F3DWidget &v) { return v.isAnimationReverse(); }},
        {"sigShowAxis(bool)", "cube", with(false), optionIs("ui.axis", false), "display_axis", "false"},
        {"sigCameraReset()", "cube", none,
         [](F3DWidget &v) { return F3DWidgetTestAccess::position(v) != QVector3D(0, 0, 50); }, nullptr, nullptr,
         [](Preview &p) { F3DWidgetTestAccess::placeCamera(*p.view, {0, 0, 50}, {0, 0, 0}); }},
        {"sigCameraFront()", "cube", none, moves()},
        {"sigCameraBack()", "cube", none, moves()},
        {"sigCameraLeft()", "cube", none, moves()},
        {"sigCameraRight()", "cube", none, moves()},
        {"sigCameraTop()", "cube", none, moves()},
        {"sigCameraBottom()", "cube", none, moves()},
        {"sigUpDirectionChanged(QString)", "cube", with(QString("+Z")),
         [](F3DWidget &v) { return v.upDirection() == "+Z"; }, "camera_up_direction", "+Z"},
        {"sigCameraPresetChanged(int)", "cameras", with(1), [](F3DWidget &v) { return v.getCameraIndex() == 1; }},
        {"sigOrthographicChanged(bool)", "cube", with(true), optionIs("scene.camera.orthographic", true)},
        {"sigNodeVisibilityChanged(int,bool)", "cameras",
         [](F3DWidget &v) { return QVariantList{nodeNamed(v, "PartA"), false}; },
         [](F3DWidget &v) { return !nodeVisible(v, "PartA"); }},
        {"sigResetSceneHierarchy()", "cameras", none, [](F3DWidget &v) { return nodeVisible(v, "PartA"); }, nullptr,
         nullptr, [](Preview &p) { p.view->setNodeVisibility(nodeNamed(*p.view, "PartA"), false); }},
        {"sigShowGrid(bool)", "cube", with(false), optionIs("render.grid.enable", false), "display_grid", "false"},
        {"sigShowEdge(bool)", "cube", with(true), optionIs("render.show_edges", true), "display_edge", "true"},
        {"sigPointSpritesChanged(QString)", "cube", with(QString("sphere")), optionIs("model.point_sprites.type", "sphere"),
         "display_point_sprites_type", "sphere"},
        {"sigShowScalarBar(bool)", "cube", with(true), optionIs("ui.scalar_bar", true), "display_scalar_bar", "true"},
        {"sigShowMetadata(bool)", "cube", with(true), optionIs("ui.metadata", true), "display_metadata", "true"},
        {"sigShowFPS(bool)", "cube", with(true), optionIs("ui.fps", true), "display_fps", "true"},
        {"sigAntialiasingChanged(QString)", "cube", with(QString("fxaa")),
         optionIs("render.effect.antialiasing.mode", "fxaa"), "display_antialiasing_mode", "fxaa"},
        {"sigShowAmbientOcclusion(bool)", "cube", with(true), optionIs("render.effect.ambient_occlusion", true)},
        {"sigShowToneMapping(bool)", "cube", with(true), optionIs("render.effect.tone_mapping", true)},
        {"sigBlendingChanged(QString)", "cube", with(QString("ddp")), optionIs("render.effect.blending.mode", "ddp"),
         "display_blending_mode", "ddp"},
        {"sigOpacityChanged(double)", "cube", with(0.5), optionIs("model.color.opacity", 0.5)},
        {"sigShowHdriAmbient(bool)", "cube", with(true), optionIs("render.hdri.ambient", true)},
        {"sigSkyboxChanged(QString)", "cube", with(QString("blurred")), optionIs("render.background.skybox", "blurred"),
         "display_skybox", "blurred"},
        {"sigShowVolumeRendering(bool)", "cube", with(true), optionIs("model.volume.enable", true)},
        // Written without flushing: the slider sends many values while it moves.
        {"sigBlurAmountChanged(int)", "cube", with(35), optionIs("render.background.blur_coc", 35.0)},
        {"sigGridReflectionChanged(double)", "cube", with(0.35), optionIs("render.grid.reflection", 0.35)},
        {"sigColoringChanged(QString)", "cube", with(QString("scivis")), optionIs("model.coloring", "scivis")},
        {"sigBackfaceChanged(QString)", "cube", with(QString("hidden")), optionIs("render.backface_type", "hidden")},
        {"sigUnlitChanged(bool)", "cube", with(true), optionIs("model.unlit", true)},
        {"sigCheckerboardChanged(bool)", "cube", with(true), optionIs("model.checkerboard.enable", true)},
        {"sigNormalGlyphsChanged(bool)", "cube", with(true), optionIs("model.normal_glyphs.enable", true)},
        {"sigAnimationSpeedChanged(double)", "animated", with(2.5), [](F3DWidget &v) { return v.getAnimationSpeed() == 2.5; }},
        {"sigResetDisplayOptions()", "cube", none, optionIs("render.grid.enable", true), "display_grid", "true",
         [](Preview &p) { p.view->setOption("render.grid.enable", "0"); }},
        {"sigResetRenderOptions()", "cube", none, optionIs("render.effect.antialiasing.mode", "none"),
         "display_antialiasing_mode", "none", [](Preview &p) { p.view->setOption("render.effect.antialiasing.mode", "taa"); }},
        {"sigResetInspectOptions()", "cube", none, optionIs("model.coloring", "material"), nullptr, nullptr,
         [](Preview &p) { p.view->setOption("model.coloring", "scivis"); }},
    };
    return rows;
}

} // namespace

class TestShellWiring : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void everySidebarSignal_data();
    void everySidebarSignal();
    void resetsRestoreTheirOwnGroup_data();
    void resetsRestoreTheirOwnGroup();
    void resetViewOptionsRestoresTheStoredDefaults();
    void storedChoicesAreReadAtLoad();
    void argumentsStayOutOfTheFile();
    void numbersThatAreNotFinite();
    void choicesCarryOverToTheNextPreview();
    void viewWithoutEngineKeepsTheStoredChoices();
    void failedLoadHidesTheSidebar_data();
    void failedLoadHidesTheSidebar();
    void keyActionsStoreWhatTheyChange();
    void unwritableSettingsAreReported();
    void choicesGoToTheUsersFileBesideAReadOnlyPlugin();
    void animationPlaysWhenShownAndPausesOnItsKey();

private:
    QString iniPath() const { return QCoreApplication::applicationDirPath() + "/solidpane.ini"; }
    QString model(const QString &name) const { return m_models.value(name); }

    QTemporaryDir m_dir;
    QHash<QString, QString> m_models;
};

void TestShellWiring::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_models = {
        {"cube", fixtures::writeAsciiStlCube(m_dir.filePath("cube.stl"))},
        {"animated", fixtures::writeAnimatedGltf(m_dir.filePath("animated.gltf"))},
        {"cameras", fixtures::writeGltfWithCameras(m_dir.filePath("cameras.gltf"))},
    };
    testlog::install();
}

void TestShellWiring::init()
{
    // Each test starts from no settings file at all. Qt keeps the writes that
    // failed (see unwritableSettingsAreReported) for the file's next sync, which
    // would carry them into the next test: they are made here, then removed.
    QSettings(iniPath(), QSettings::IniFormat).sync();
    QFile::remove(iniPath());
    testlog::lines.clear();
}

void TestShellWiring::everySidebarSignal_data()
{
    QTest::addColumn<int>("row");
    for (int i = 0; i < int(signalRows().size()); ++i)
        QTest::newRow(signalRows()[std::size_t(i)].signature) << i;
}

void TestShellWiring::everySidebarSignal()
{
    QFETCH(int, row);
    const SignalRow &signal = signalRows()[std::size_t(row)];
    Preview preview(model(signal.model));
    QVERIFY(preview.show());
    if (signal.prepare)
        signal.prepare(preview);
    const QMap<QString, QString> before = keysOnDisk(iniPath());

    preview.emitSidebar(signal.signature, signal.args(*preview.view));
    QVERIFY2(signal.changed(*preview.view), signal.signature);

    QMap<QString, QString> after = keysOnDisk(iniPath());
    if (signal.key) {
        QCOMPARE(after.value(signal.key), QString(signal.stored));
        after.remove(signal.key);
    }
    // Nothing else reaches the file, but for the rest of a reset group.
    if (QByteArray(signal.signature).startsWith("sigReset"))
        after.removeIf([](const auto &entry) { return entry.key().startsWith("display_"); });
    QCOMPARE(after, before);
}

void TestShellWiring::resetsRestoreTheirOwnGroup_data()
{
    QTest::addColumn<QString>("reset");
    QTest::addColumn<QStringList>("restored");
    QTest::addColumn<QStringList>("kept");
    const QStringList display{"render.grid.enable", "ui.fps", "model.point_sprites.type"};
    const QStringList render{"render.effect.tone_mapping", "render.effect.antialiasing.mode", "model.color.opacity"};
    const QStringList inspect{"model.coloring", "model.unlit"};
    QTest::newRow("display") << "sigResetDisplayOptions()" << display << render + inspect;
    QTest::newRow("render") << "sigResetRenderOptions()" << render << display + inspect;
    QTest::newRow("inspect") << "sigResetInspectOptions()" << inspect << display + render;
}

void TestShellWiring::resetsRestoreTheirOwnGroup()
{
    QFETCH(QString, reset);
    QFETCH(QStringList, restored);
    QFETCH(QStringList, kept);
    Preview preview(model("cube"));
    QVERIFY(preview.show());
    F3DWidget &view = *preview.view;
    const QHash<QString, QString> changes{
        {"render.grid.enable", "0"},          {"ui.fps", "1"},
        {"model.point_sprites.type", "cross"}, {"render.effect.tone_mapping", "1"},
        {"render.effect.antialiasing.mode", "fxaa"}, {"model.color.opacity", "0.40"},
        {"model.coloring", "scivis"},         {"model.unlit", "1"},
    };
    const QHash<QString, QVariant> defaults{
        {"render.grid.enable", true},          {"ui.fps", false},
        {"model.point_sprites.type", "none"},   {"render.effect.tone_mapping", false},
        {"render.effect.antialiasing.mode", "none"}, {"model.color.opacity", 1.0},
        {"model.coloring", "material"},         {"model.unlit", false},
    };
    for (auto it = changes.begin(); it != changes.end(); ++it)
        view.setOption(it.key(), it.value());
    QHash<QString, QVariant> changed;
    for (const QString &option : changes.keys())
        changed.insert(option, view.getOption(option));

    preview.emitSidebar(reset.toLatin1());
    for (const QString &option : restored)
        QVERIFY2(view.getOption(option) == defaults.value(option), qPrintable(option));
    for (const QString &option : kept)
        QVERIFY2(view.getOption(option) == changed.value(option), qPrintable(option));
    // The sidebar shows what the reset did.
    if (reset.contains("Display"))
        QVERIFY(preview.control<QCheckBox>("checkBox_display_grid")->isChecked());
}

void TestShellWiring::resetViewOptionsRestoresTheStoredDefaults()
{
    {
        QSettings settings(iniPath(), QSettings::IniFormat);
        settings.setValue("display_grid", false);
        settings.setValue("display_fps", true);
        settings.setValue("display_skybox", "blurred");
        settings.setValue("display_blur_coc", 70);
        settings.setValue("camera_up_direction", "+Z");
    }
    Preview preview(model("cube"));
    QVERIFY(preview.show());
    QCOMPARE(preview.view->getOption("render.grid.enable"), QVariant(false));
    QCOMPARE(preview.view->upDirection(), QString("+Z"));

    QTest::keyClick(preview.view, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    const QMap<QString, QString> disk = keysOnDisk(iniPath());
    QCOMPARE(disk.value("display_grid"), QString("true"));
    QCOMPARE(disk.value("display_fps"), QString("false"));
    QCOMPARE(disk.value("display_skybox"), QString("disabled"));
    QCOMPARE(disk.value("display_blur_coc"), QString("20"));
    QCOMPARE(disk.value("display_point_sprites_type"), QString("none"));
    QCOMPARE(disk.value("camera_up_direction"), QString("+Y"));
    QCOMPARE(preview.view->upDirection(), QString("+Y"));
    QCOMPARE(preview.view->getOption("render.background.skybox"), QVariant("disabled"));
}

void TestShellWiring::storedChoicesAreReadAtLoad()
{
    {
        QSettings settings(iniPath(), QSettings::IniFormat);
        settings.setValue("display_axis", false);
        settings.setValue("display_point_sprites", true);
        settings.setValue("display_antialiasing_mode", "ssaa");
        settings.setValue("display_skybox", "sky");
        settings.setValue("display_blur_coc", 250);
    }
    Preview preview(model("cube"));
    QVERIFY(preview.show());
    F3DWidget &view = *preview.view;
    QCOMPARE(view.getOption("ui.axis"), QVariant(false));
    QCOMPARE(view.getOption("render.grid.enable"), QVariant(true));
    QCOMPARE(view.getOption("model.point_sprites.type"), QVariant("sphere"));
    QCOMPARE(view.getOption("render.effect.antialiasing.mode"), QVariant("ssaa"));
    QCOMPARE(view.getOption("render.background.skybox"), QVariant("disabled"));
    QCOMPARE(view.getOption("render.background.blur_coc"), QVariant(100.0));
    QVERIFY(!preview.control<QCheckBox>("checkBox_display_axis")->isChecked());
    QVERIFY(preview.sidebar->isVisible());
    QCOMPARE(preview.commands->count(), 1); // only the load state
    QCOMPARE(preview.commands->first(), (QVariantList{ViewerBase::LoadState, ViewerBase::LoadSucceeded}));
}

void TestShellWiring::argumentsStayOutOfTheFile()
{
    {
        QSettings settings(iniPath(), QSettings::IniFormat);
        settings.setValue("display_grid", true);
        settings.setValue("display_fps", false);
    }
    {
        Preview preview(model("cube"), {"--render.grid.enable=0", "--ui.fps", "1", "--scene.up_direction=+Z"});
        QVERIFY(preview.show());
        QCOMPARE(preview.view->getOption("render.grid.enable"), QVariant(false));
        QCOMPARE(preview.view->upDirection(), QString("+Z"));
        // The user changes the frame rate counter: that one is the user's again.
        preview.emitSidebar("sigShowFPS(bool)", {true});
    }
    const QMap<QString, QString> disk = keysOnDisk(iniPath());
    QCOMPARE(disk.value("display_grid"), QString("true"));
    QCOMPARE(disk.value("display_fps"), QString("true"));
    QVERIFY(!disk.contains("camera_up_direction"));
    QCOMPARE(disk.value("display_axis"), QString("true")); // saved on close

    // A preview that never finished loading stores only the sidebar's visibility.
    QFile::remove(iniPath());
    {
        Preview broken(fixtures::writeBytes(m_dir.filePath("broken.stl"), QByteArray(3000, '\x9c')),
                       {"--scene.skip_content_check=1"});
        QSignalSpy errors(broken.view, &F3DWidget::sigError);
        broken.window.show();
        QVERIFY(errors.wait(30000));
        QCOMPARE(broken.commands->last(), (QVariantList{ViewerBase::ShowMessage, QString("Failed to load 3D model")}));
    }
    QCOMPARE(keysOnDisk(iniPath()).keys(), QStringList{"sidebar_visible"});
}

void TestShellWiring::numbersThatAreNotFinite()
{
    // Not finite takes the fallback (opacity 1); beyond the range shows at its end.
    Preview preview(model("cube"), {"--model.color.opacity=nan", "--render.background.blur_coc=1e12",
                                    "--render.grid.reflection=-inf"});
    QVERIFY(preview.show());
    QVERIFY(std::isnan(preview.view->getOption("model.color.opacity").toDouble()));
    QCOMPARE(preview.view->getOption("render.background.blur_coc"), QVariant(1e12));
    QCOMPARE(preview.control<QSlider>("slider_render_opacity")->value(), 100);
    QCOMPARE(preview.control<QSlider>("slider_render_blur_coc")->value(), 100);
    QCOMPARE(preview.control<QSlider>("slider_render_grid_reflection")->value(), 0);

    // A ratio that is not finite counts as 1 in every size.
    const double infinity = std::numeric_limits<double>::infinity();
    for (double ratio : {infinity, -infinity, std::numeric_limits<double>::quiet_NaN()}) {
        preview.pane->updateDPR(ratio);
        auto *button = preview.window.findChild<QToolButton *>();
        QVERIFY(button);
        QCOMPARE(button->size(), QSize(30, 30));
        QCOMPARE(button->iconSize(), QSize(20, 20));
        QCOMPARE(preview.sidebar->width(), 240);
        QCOMPARE(preview.view->getOption("ui.scale"), QVariant(1.0));
    }
}

void TestShellWiring::choicesCarryOverToTheNextPreview()
{
    {
        Preview first(model("cube"));
        QVERIFY(first.show());
        first.control<QComboBox>("comboBox_camera_up")->setCurrentText("-X");
        QCOMPARE(first.view->upDirection(), QString("-X"));
        first.view->setFocus();
        // Through the window, as a real key press: the shortcut system sees it first.
        QTest::keyClick(first.window.windowHandle(), Qt::Key_Tab);
        QVERIFY(!first.sidebar->isVisible());
        QCOMPARE(keysOnDisk(iniPath()).value("sidebar_visible"), QString("false"));
    }
    Preview second(model("cube"));
    QVERIFY(second.show());
    QCOMPARE(second.view->upDirection(), QString("-X"));
    QCOMPARE(second.control<QComboBox>("comboBox_camera_up")->currentText(), QString("-X"));
    QVERIFY(!second.sidebar->isVisible());
}

void TestShellWiring::viewWithoutEngineKeepsTheStoredChoices()
{
    const QMap<QString, QVariant> stored{
        {"display_grid", true},          {"display_axis", true},         {"display_fps", true},
        {"display_antialiasing_mode", "fxaa"}, {"display_point_sprites_type", "sphere"},
        {"display_skybox", "blurred"},   {"display_blur_coc", 35},
    };
    {
        QSettings settings(iniPath(), QSettings::IniFormat);
        for (auto it = stored.begin(); it != stored.end(); ++it)
            settings.setValue(it.key(), it.value());
    }
    const auto displayKeys = [this] {
        QMap<QString, QString> keys = keysOnDisk(iniPath());
        keys.removeIf([](const auto &entry) { return !entry.key().startsWith("display_"); });
        return keys;
    };
    const QMap<QString, QString> before = displayKeys();
    {
        QWidget elsewhere; // outlives the viewer, and takes its view with it
        Preview preview(model("cube"));
        QVERIFY(preview.show());
        QCOMPARE(preview.view->getOption("render.background.skybox"), QVariant("blurred"));
        // Moved to a window that is not shown, the view loses its context and its engine.
        preview.view->setParent(&elsewhere);
        QVERIFY(!preview.view->getOption("ui.axis").isValid());
    }
    QCOMPARE(displayKeys(), before);
}

void TestShellWiring::failedLoadHidesTheSidebar_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QVariantList>("command"); // the last command the host gets
    QTest::newRow("load answers false")
        << fixtures::writeBytes(m_dir.filePath("empty.stl"), QByteArray()) << QStringList()
        << QVariantList{ViewerBase::LoadState, ViewerBase::LoadFailed};
    // A STEP file is accepted by `load` unread, so it fails only when it is
    // added. Another kind of file may already be refused by `load`, when the
    // guard's verdict comes within its short wait for the check.
    QTest::newRow("the deferred load fails")
        << fixtures::writeBytes(m_dir.filePath("unreadable.step"), "ISO-10303-21;\nnot really\n") << QStringList()
        << QVariantList{ViewerBase::ShowMessage, QString("Failed to load 3D model")};
}

void TestShellWiring::failedLoadHidesTheSidebar()
{
    QFETCH(QString, file);
    QFETCH(QStringList, args);
    QFETCH(QVariantList, command);
    QSettings(iniPath(), QSettings::IniFormat).setValue("sidebar_visible", true);
    {
        Preview preview(file, args);
        QSignalSpy failed(preview.view, &F3DWidget::sigLoadFailed);
        preview.window.show();
        QTRY_COMPARE_WITH_TIMEOUT(preview.commands->last(), command, 30000);
        QTest::qWait(50);
        QVERIFY(!preview.sidebar->isVisible());
        for (const QToolButton *button : preview.window.findChildren<QToolButton *>())
            QVERIFY(!button->isVisible());
        // Its key brings back no controls for a model that is not there.
        preview.view->setFocus();
        QTest::keyClick(preview.window.windowHandle(), Qt::Key_Tab);
        QTest::qWait(50);
        QVERIFY(!preview.sidebar->isVisible());
        QCOMPARE(failed.count(), command.first() == ViewerBase::ShowMessage ? 1 : 0);
    }
    // The user's choice stays for the next preview.
    QCOMPARE(keysOnDisk(iniPath()).value("sidebar_visible"), QString("true"));
    Preview next(model("cube"));
    QVERIFY(next.show());
    QVERIFY(next.sidebar->isVisible());
}

void TestShellWiring::keyActionsStoreWhatTheyChange()
{
    Preview preview(model("cube"));
    QVERIFY(preview.show());
    QTest::keyClick(preview.view, Qt::Key_G);
    QCOMPARE(preview.view->getOption("render.grid.enable"), QVariant(false));
    QVERIFY(!preview.control<QCheckBox>("checkBox_display_grid")->isChecked());
    QCOMPARE(keysOnDisk(iniPath()).value("display_grid"), QString("false"));

    // Tone mapping is shown in the sidebar but not stored.
    QTest::keyClick(preview.view, Qt::Key_T);
    QVERIFY(preview.control<QCheckBox>("checkBox_render_tone_mapping")->isChecked());
    QVERIFY(!keysOnDisk(iniPath()).contains("display_tone_mapping"));
}

void TestShellWiring::unwritableSettingsAreReported()
{
    {
        QSettings settings(iniPath(), QSettings::IniFormat);
        settings.setValue("Shortcuts/toggle_grid", "H");
        settings.setValue("display_grid", true);
    }
    QFile ini(iniPath());
    QVERIFY(ini.open(QIODevice::ReadOnly));
    const QByteArray original = ini.readAll();
    ini.close();
    // Where the file beside the plugin cannot be written the choices go to
    // the user's own file: both are unwritable here.
    const QString userIni = m_dir.filePath("config/solidpane/solidpane.ini");
    QVERIFY(QDir().mkpath(QFileInfo(userIni).path()));
    QFile::remove(userIni);
    QVERIFY(QFile::copy(iniPath(), userIni));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath("config")));
    // Made unwritable even for the super-user, who ignores file permissions.
    const bool root = geteuid() == 0;
    const auto onBoth = [&](const char *rootCommand, const char *userCommand) {
        return QProcess::execute("sh", {"-c", QString("%1 '%2' '%3'").arg(root ? rootCommand : userCommand, iniPath(),
                                                                          userIni)});
    };
    if (onBoth("chattr +i", "chmod a-w") != 0)
        QSKIP("cannot make the settings files unwritable here");
    // Writable again however the test ends, or the next tests could not write them.
    const auto writable = qScopeGuard([&] {
        onBoth("chattr -i", "chmod u+w");
        qunsetenv("XDG_CONFIG_HOME");
    });
    const QVariantList failure{ViewerBase::ShowMessage, QString("Failed to save settings")};
    const QVariantList succeeded{ViewerBase::LoadState, ViewerBase::LoadSucceeded};
    {
        // Loading writes the sidebar's visibility: no news for the user.
        Preview preview(model("cube"));
        QVERIFY(preview.show());
        QCOMPARE(*preview.commands, QList<QVariantList>{succeeded});
        {
            Preview broken(m_dir.filePath("missing.stl"));
            QCOMPARE(*broken.commands, (QList<QVariantList>{{ViewerBase::LoadState, ViewerBase::LoadFailed}}));
        }
        QVERIFY(!testlog::lines.filter("[SolidPane] Failed to save settings:").isEmpty());

        // The user's own choices that cannot be kept are said once, however many fail.
        QTest::keyClick(preview.view, Qt::Key_H); // the user's own binding still works
        QCOMPARE(preview.view->getOption("render.grid.enable"), QVariant(false));
        preview.emitSidebar("sigShowFPS(bool)", {true});
        QCOMPARE(*preview.commands, (QList<QVariantList>{succeeded, failure}));
    }
    {
        // Once per host process: the next viewer fails the same way, silently.
        Preview next(model("cube"));
        QVERIFY(next.show());
        next.emitSidebar("sigShowEdge(bool)", {true});
        QCOMPARE(*next.commands, QList<QVariantList>{succeeded});
    }
    QVERIFY(ini.open(QIODevice::ReadOnly));
    QCOMPARE(ini.readAll(), original);
}

void TestShellWiring::choicesGoToTheUsersFileBesideAReadOnlyPlugin()
{
    {
        QSettings settings(iniPath(), QSettings::IniFormat);
        settings.setValue("display_grid", false);
    }
    const QByteArray original = [this] {
        QFile ini(iniPath());
        return ini.open(QIODevice::ReadOnly) ? ini.readAll() : QByteArray();
    }();
    // As an install under /usr is for every user but root.
    const bool root = geteuid() == 0;
    if (QProcess::execute("sh", {"-c", QString("%1 '%2'").arg(root ? "chattr +i" : "chmod a-w", iniPath())}) != 0)
        QSKIP("cannot make the settings file unwritable here");
    QTemporaryDir config;
    QVERIFY(config.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    const auto restore = qScopeGuard([&] {
        QProcess::execute("sh", {"-c", QString("%1 '%2'").arg(root ? "chattr -i" : "chmod u+w", iniPath())});
        qunsetenv("XDG_CONFIG_HOME");
    });
    {
        Preview preview(model("cube"));
        QVERIFY(preview.show());
        // The default from the file beside the plugin.
        QCOMPARE(preview.view->getOption("render.grid.enable"), QVariant(false));
        preview.emitSidebar("sigShowFPS(bool)", {true});
        QCOMPARE(*preview.commands, (QList<QVariantList>{{ViewerBase::LoadState, ViewerBase::LoadSucceeded}}));
    }
    QVERIFY(testlog::lines.filter("Failed to save settings").isEmpty());
    const QSettings user(config.filePath("solidpane/solidpane.ini"), QSettings::IniFormat);
    QCOMPARE(user.value("display_fps").toBool(), true);
    QFile ini(iniPath());
    QVERIFY(ini.open(QIODevice::ReadOnly));
    QCOMPARE(ini.readAll(), original);
}

void TestShellWiring::animationPlaysWhenShownAndPausesOnItsKey()
{
    Preview preview(model("animated"));
    QVERIFY(preview.show());
    const auto frame = [&preview] {
        QTest::qWait(300);
        return preview.view->grabFramebuffer();
    };
    const QImage first = frame();
    QVERIFY(first != frame()); // it plays on its own
    QVERIFY(preview.control<QPushButton>("pushButton_ani_play")->text() == "Pause");

    // The play/pause key (K unless rebound); the sidebar follows.
    preview.view->setFocus();
    QTest::keyClick(preview.view, Qt::Key_K);
    QVERIFY(!preview.view->isAnimationRunning());
    QCOMPARE(preview.control<QPushButton>("pushButton_ani_play")->text(), QString("Play"));
    const QImage paused = frame();
    QCOMPARE(frame(), paused);
}

QTEST_MAIN(TestShellWiring)
#include "tst_shellwiring.moc"
