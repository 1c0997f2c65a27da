// SolidPane: the connections between the sidebar, the 3D view, the settings
// file and the host, the sidebar's refresh from the view, and the option groups.

#include "solidpane.h"

#include "displaysettings.h"
#include "f3dwidget.h"
#include "host/viewoptions.h"
#include "sidebarwnd.h"
#include "viewmode.h"

#include <QDebug>
#include <QFileInfo>
#include <QHash>
#include <QSettings>
#include <QTimer>

namespace {

using State = SidebarWnd::State;

// The sidebar's controls that each show one engine option: the signal of a
// change, the field of the sidebar's state and the option. A change of an
// option that the settings file mirrors (displaysettings) is stored too.
const struct
{
    void (SidebarWnd::*changed)(bool);
    bool State::*field;
    const char *option;
} switchControls[] = {
    {&SidebarWnd::sigShowAxis, &State::showAxis, "ui.axis"},
    {&SidebarWnd::sigShowGrid, &State::showGrid, "render.grid.enable"},
    {&SidebarWnd::sigShowEdge, &State::showEdges, "render.show_edges"},
    {&SidebarWnd::sigShowScalarBar, &State::showScalarBar, "ui.scalar_bar"},
    {&SidebarWnd::sigShowMetadata, &State::showMetadata, "ui.metadata"},
    {&SidebarWnd::sigShowFPS, &State::showFps, "ui.fps"},
    {&SidebarWnd::sigShowAmbientOcclusion, &State::ambientOcclusion, "render.effect.ambient_occlusion"},
    {&SidebarWnd::sigShowToneMapping, &State::toneMapping, "render.effect.tone_mapping"},
    {&SidebarWnd::sigOrthographicChanged, &State::orthographic, "scene.camera.orthographic"},
    {&SidebarWnd::sigShowHdriAmbient, &State::hdriAmbient, "render.hdri.ambient"},
    {&SidebarWnd::sigShowVolumeRendering, &State::volumeRendering, "model.volume.enable"},
    {&SidebarWnd::sigUnlitChanged, &State::unlit, "model.unlit"},
    {&SidebarWnd::sigCheckerboardChanged, &State::checkerboard, "model.checkerboard.enable"},
    {&SidebarWnd::sigNormalGlyphsChanged, &State::normalGlyphs, "model.normal_glyphs.enable"},
};

const struct
{
    void (SidebarWnd::*changed)(const QString &);
    QString State::*field;
    const char *option;
} choiceControls[] = {
    {&SidebarWnd::sigPointSpritesChanged, &State::pointSprites, "model.point_sprites.type"},
    {&SidebarWnd::sigAntialiasingChanged, &State::antialiasing, "render.effect.antialiasing.mode"},
    {&SidebarWnd::sigBlendingChanged, &State::blending, "render.effect.blending.mode"},
    {&SidebarWnd::sigSkyboxChanged, &State::skybox, "render.background.skybox"},
    {&SidebarWnd::sigColoringChanged, &State::coloring, "model.coloring"},
    {&SidebarWnd::sigBackfaceChanged, &State::backface, "render.backface_type"},
};

bool isStored(const char *option)
{
    return !displaysettings::keyForOption(QString::fromLatin1(option)).isEmpty();
}

} // namespace

void SolidPane::connectView()
{
    F3DWidget *view = m_f3dWidget;
    connect(view, &F3DWidget::sigLoaded, this, &SolidPane::onLoadFinished);
    connect(view, &F3DWidget::sigError, this, [this](const QString &message) { emit sigCommand(ShowMessage, message); });
    connect(view, &F3DWidget::sigInfoToast, this,
            [this](const QString &message) { emit sigCommand(ShowMessage, message); });
    connect(view, &F3DWidget::sigOptionChanged, this, &SolidPane::onOptionChanged);
    connect(view, &F3DWidget::sigAnimationStateChanged, this, [this](bool) { syncSidebar(false); });
    connect(view, &F3DWidget::sigAnimationProgressChanged, m_sidebar, &SidebarWnd::updateAnimationProgress);
}

void SolidPane::connectSidebar()
{
    connectAnimationControls();
    connectCameraControls();
    connectOptionControls();
    SidebarWnd *bar = m_sidebar;
    connect(bar, &SidebarWnd::sigNodeVisibilityChanged, this, [this](int nodeId, bool visible) {
        m_f3dWidget->setNodeVisibility(nodeId, visible);
        refreshSceneHierarchy();
    });
    connect(bar, &SidebarWnd::sigResetSceneHierarchy, this, &SolidPane::resetSceneHierarchy);
    connect(bar, &SidebarWnd::sigResetDisplayOptions, this, &SolidPane::resetDisplayOptions);
    connect(bar, &SidebarWnd::sigResetRenderOptions, this, &SolidPane::resetRenderOptions);
    connect(bar, &SidebarWnd::sigResetInspectOptions, this, &SolidPane::resetInspectOptions);
}

void SolidPane::connectAnimationControls()
{
    F3DWidget *view = m_f3dWidget;
    SidebarWnd *bar = m_sidebar;
    connect(bar, &SidebarWnd::sigPlayAnimation, view, &F3DWidget::setAnimationState);
    connect(bar, &SidebarWnd::sigSeekAnimation, view, &F3DWidget::seekAnimation);
    connect(bar, &SidebarWnd::sigAnimationSelectionChanged, this, [this](int index) {
        m_f3dWidget->setAnimationSelection(index);
        syncSidebar(false);
        refreshSceneHierarchy();
    });
    connect(bar, &SidebarWnd::sigAnimationLoopChanged, view, &F3DWidget::setAnimationLoop);
    connect(bar, &SidebarWnd::sigAnimationReverseChanged, view, &F3DWidget::setAnimationReverse);
    connect(bar, &SidebarWnd::sigAnimationSpeedChanged, view, &F3DWidget::setAnimationSpeed);
}

void SolidPane::connectCameraControls()
{
    F3DWidget *view = m_f3dWidget;
    SidebarWnd *bar = m_sidebar;
    const auto moveTo = [view](F3DWidget::CameraPos pos) { return [view, pos] { view->moveCamera(pos); }; };
    connect(bar, &SidebarWnd::sigCameraReset, this, moveTo(F3DWidget::Default));
    connect(bar, &SidebarWnd::sigCameraFront, this, moveTo(F3DWidget::Front));
    connect(bar, &SidebarWnd::sigCameraBack, this, moveTo(F3DWidget::Back));
    connect(bar, &SidebarWnd::sigCameraLeft, this, moveTo(F3DWidget::Left));
    connect(bar, &SidebarWnd::sigCameraRight, this, moveTo(F3DWidget::Right));
    connect(bar, &SidebarWnd::sigCameraTop, this, moveTo(F3DWidget::Top));
    connect(bar, &SidebarWnd::sigCameraBottom, this, moveTo(F3DWidget::Bottom));
    connect(bar, &SidebarWnd::sigUpDirectionChanged, this, [this](const QString &direction) {
        if (m_f3dWidget->setUpDirection(direction)) {
            m_overriddenKeys.remove(QStringLiteral("camera_up_direction"));
            m_settings->setValue(QStringLiteral("camera_up_direction"), direction);
            flushSettings();
        }
        syncSidebar(false);
        refreshSceneHierarchy();
    });
    connect(bar, &SidebarWnd::sigCameraPresetChanged, this, [this](int index) {
        m_f3dWidget->setCameraIndex(index);
        syncSidebar(false);
        refreshSceneHierarchy();
    });
}

void SolidPane::connectOptionControls()
{
    SidebarWnd *bar = m_sidebar;
    using displaysettings::boolText;
    for (const auto &control : switchControls) {
        const char *option = control.option;
        if (isStored(option))
            connect(bar, control.changed, this, [this, option](bool on) { setStoredOption(option, boolText(on), on); });
        else
            connect(bar, control.changed, this, [this, option](bool on) { setBoolOption(option, on); });
    }
    for (const auto &control : choiceControls) {
        const char *option = control.option;
        if (isStored(option))
            connect(bar, control.changed, this,
                    [this, option](const QString &mode) { setStoredOption(option, mode, mode); });
        else
            connect(bar, control.changed, this,
                    [this, option](const QString &mode) { m_f3dWidget->setOption(option, mode); });
    }
    const auto fraction = [this](const char *option) {
        return [this, option](double value) { m_f3dWidget->setOption(option, displaysettings::twoDecimals(value)); };
    };
    connect(bar, &SidebarWnd::sigOpacityChanged, this, fraction("model.color.opacity"));
    connect(bar, &SidebarWnd::sigGridReflectionChanged, this, fraction("render.grid.reflection"));
    // The blur slider moves in many small steps: the file is written out later.
    connect(bar, &SidebarWnd::sigBlurAmountChanged, this, [this](int amount) {
        setStoredOption("render.background.blur_coc", QString::number(amount), amount, false);
    });
}

void SolidPane::setStoredOption(const char *option, const QString &value, const QVariant &stored, bool flush)
{
    const QString key = displaysettings::keyForOption(QString::fromLatin1(option));
    m_f3dWidget->setOption(QString::fromLatin1(option), value);
    m_overriddenKeys.remove(key);
    if (!m_settings)
        return;
    m_settings->setValue(key, stored);
    if (flush)
        flushSettings();
}

void SolidPane::setBoolOption(const char *name, bool value)
{
    if (m_f3dWidget)
        m_f3dWidget->setOption(QString::fromLatin1(name), displaysettings::boolText(value));
}

void SolidPane::onLoadFinished()
{
    if (m_settings)
        applyStoredDisplayOptions();
    updateTheme(options() ? options()->theme() : 0);

    const QStringList arguments = pluginArguments();
    if (!arguments.isEmpty())
        m_overriddenKeys = displaysettings::keysForOptions(m_f3dWidget->applyOptions(arguments));
    m_loaded = true;
    m_loadFailed = false;
    // Back after a failed load that a new context retried.
    m_sidebar->setEnabled(true);
    if (m_sidebarButton && m_toolLayout)
        m_sidebarButton->show();
    syncSidebar(false);
    refreshSceneHierarchy();
    // Shown only now: the sidebar's size is right once its contents are filled.
    QTimer::singleShot(0, this, [this] { setSidebarVisible(m_sidebarVisible, false); });
}

void SolidPane::onOptionChanged(shortcut::Action action)
{
    const QString key = displaysettings::keyForAction(action);
    if (key.isEmpty()) {
        syncSidebar(false);
        return;
    }
    m_overriddenKeys.remove(key);
    syncSidebar(true);
    if (action == shortcut::ToggleUpAxis)
        refreshSceneHierarchy();
}

void SolidPane::syncSidebar(bool save)
{
    if (!m_f3dWidget)
        return;
    F3DWidget &view = *m_f3dWidget;
    qDebug() << "[SolidPane]" << "syncSidebar" << m_f3dWidget;
    // Until the model is in, the engine holds none of the choices: the sidebar
    // shows the stored ones that the load will apply.
    QHash<QString, QString> pending;
    if (!m_loaded && m_settings)
        for (const auto &[name, value] : displaysettings::valuesAtLoad(*m_settings))
            pending.insert(name, value);
    const auto option = [&view, &pending](const char *name) {
        const QString key = QString::fromLatin1(name);
        return pending.contains(key) ? QVariant(pending.value(key)) : view.getOption(key);
    };

    State state;
    for (const auto &control : switchControls)
        state.*control.field = option(control.option).toBool();
    for (const auto &control : choiceControls)
        state.*control.field = option(control.option).toString();
    state.volumeFile = view.isVolumeFile();
    state.vertexNormals = viewmode::mayHaveVertexNormals(QFileInfo(options() ? options()->path() : QString()).suffix());
    state.hasAnimation = view.hasAnimation();
    state.animationPlaying = view.isAnimationRunning();
    state.animationLoop = view.isAnimationLoopEnabled();
    state.animationReverse = view.isAnimationReverse();
    state.upDirection = view.upDirection();
    state.animationIndex = view.getAnimationSelection();
    state.cameraCount = view.getCameraCount();
    state.cameraIndex = view.getCameraIndex();
    // Each within its slider's range: what lies beyond shows at the slider's end.
    using displaysettings::numberOr;
    using displaysettings::roundedWithin;
    state.opacityPercent = roundedWithin(100 * numberOr(option("model.color.opacity"), 1), 0, 100);
    state.blurAmount = roundedWithin(numberOr(option("render.background.blur_coc"), 20), 0, 100);
    state.gridReflectionPercent = roundedWithin(100 * numberOr(option("render.grid.reflection"), 0), 0, 100);
    state.animationSpeed = view.getAnimationSpeed();

    if (m_sidebar) {
        m_sidebar->setAnimationList(view.getAnimationNames(), state.animationIndex);
        m_sidebar->syncControls(state);
        m_sidebar->updateAnimationProgress(view.getAnimationPosition(), view.getAnimationDuration());
    }
    if (save && m_loaded) {
        saveDisplayIni();
        flushSettings();
    }
}

void SolidPane::refreshSceneHierarchy()
{
    if (!m_f3dWidget || !m_sidebar)
        return;
    QList<SidebarWnd::SceneNodeItem> items;
    for (const F3DWidget::SceneNode &node : m_f3dWidget->getSceneHierarchy())
        items.append({node.id, node.parentId, node.name, node.visible, node.collapsed});
    m_sidebar->setSceneHierarchy(items);
}
