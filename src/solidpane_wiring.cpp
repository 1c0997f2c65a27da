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

// State fields that show one engine option each.
const struct
{
    bool State::*field;
    const char *option;
} flagFields[] = {
    {&State::showAxis, "ui.axis"},
    {&State::showGrid, "render.grid.enable"},
    {&State::showEdges, "render.show_edges"},
    {&State::showScalarBar, "ui.scalar_bar"},
    {&State::showMetadata, "ui.metadata"},
    {&State::showFps, "ui.fps"},
    {&State::ambientOcclusion, "render.effect.ambient_occlusion"},
    {&State::toneMapping, "render.effect.tone_mapping"},
    {&State::orthographic, "scene.camera.orthographic"},
    {&State::hdriAmbient, "render.hdri.ambient"},
    {&State::volumeRendering, "model.volume.enable"},
    {&State::unlit, "model.unlit"},
    {&State::checkerboard, "model.checkerboard.enable"},
    {&State::normalGlyphs, "model.normal_glyphs.enable"},
};

const struct
{
    QString State::*field;
    const char *option;
} textFields[] = {
    {&State::pointSprites, "model.point_sprites.type"},
    {&State::antialiasing, "render.effect.antialiasing.mode"},
    {&State::blending, "render.effect.blending.mode"},
    {&State::skybox, "render.background.skybox"},
    {&State::coloring, "model.coloring"},
    {&State::backface, "render.backface_type"},
};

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
    F3DWidget *view = m_f3dWidget;
    SidebarWnd *bar = m_sidebar;
    using namespace displaysettings;
    const auto storedBool = [this](const char *option, const char *key) {
        return [this, option, key](bool on) { setStoredOption(option, boolText(on), key, on); };
    };
    const auto storedText = [this](const char *option, const char *key) {
        return [this, option, key](const QString &mode) { setStoredOption(option, mode, key, mode); };
    };
    const auto plainBool = [this](const char *option) { return [this, option](bool on) { setBoolOption(option, on); }; };
    const auto plainText = [this](const char *option) {
        return [this, option](const QString &mode) { m_f3dWidget->setOption(option, mode); };
    };
    const auto plainFraction = [this](const char *option) {
        return [this, option](double value) { m_f3dWidget->setOption(option, twoDecimals(value)); };
    };
    const auto moveTo = [view](F3DWidget::CameraPos pos) { return [view, pos] { view->moveCamera(pos); }; };

    connect(bar, &SidebarWnd::sigPlayAnimation, view, &F3DWidget::setAnimationState);
    connect(bar, &SidebarWnd::sigSeekAnimation, view, &F3DWidget::seekAnimation);
    connect(bar, &SidebarWnd::sigAnimationSelectionChanged, this, [this](int index) {
        m_f3dWidget->setAnimationSelection(index);
        syncSidebar(false);
        refreshSceneHierarchy();
    });
    connect(bar, &SidebarWnd::sigAnimationLoopChanged, view, &F3DWidget::setAnimationLoop);
    connect(bar, &SidebarWnd::sigAnimationReverseChanged, view, &F3DWidget::setAnimationReverse);
    connect(bar, &SidebarWnd::sigShowAxis, this, storedBool("ui.axis", "display_axis"));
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
    connect(bar, &SidebarWnd::sigOrthographicChanged, this, plainBool("scene.camera.orthographic"));
    connect(bar, &SidebarWnd::sigNodeVisibilityChanged, this, [this](int nodeId, bool visible) {
        m_f3dWidget->setNodeVisibility(nodeId, visible);
        refreshSceneHierarchy();
    });
    connect(bar, &SidebarWnd::sigResetSceneHierarchy, this, &SolidPane::resetSceneHierarchy);
    connect(bar, &SidebarWnd::sigShowGrid, this, storedBool("render.grid.enable", "display_grid"));
    connect(bar, &SidebarWnd::sigShowEdge, this, storedBool("render.show_edges", "display_edge"));
    connect(bar, &SidebarWnd::sigPointSpritesChanged, this,
            storedText("model.point_sprites.type", "display_point_sprites_type"));
    connect(bar, &SidebarWnd::sigShowScalarBar, this, storedBool("ui.scalar_bar", "display_scalar_bar"));
    connect(bar, &SidebarWnd::sigShowMetadata, this, storedBool("ui.metadata", "display_metadata"));
    connect(bar, &SidebarWnd::sigShowFPS, this, storedBool("ui.fps", "display_fps"));
    connect(bar, &SidebarWnd::sigAntialiasingChanged, this,
            storedText("render.effect.antialiasing.mode", "display_antialiasing_mode"));
    connect(bar, &SidebarWnd::sigShowAmbientOcclusion, this, plainBool("render.effect.ambient_occlusion"));
    connect(bar, &SidebarWnd::sigShowToneMapping, this, plainBool("render.effect.tone_mapping"));
    connect(bar, &SidebarWnd::sigBlendingChanged, this,
            storedText("render.effect.blending.mode", "display_blending_mode"));
    connect(bar, &SidebarWnd::sigOpacityChanged, this, plainFraction("model.color.opacity"));
    connect(bar, &SidebarWnd::sigShowHdriAmbient, this, plainBool("render.hdri.ambient"));
    connect(bar, &SidebarWnd::sigSkyboxChanged, this, storedText("render.background.skybox", "display_skybox"));
    connect(bar, &SidebarWnd::sigShowVolumeRendering, this, plainBool("model.volume.enable"));
    // The blur slider moves in many small steps: the file is written out later.
    connect(bar, &SidebarWnd::sigBlurAmountChanged, this, [this](int amount) {
        setStoredOption("render.background.blur_coc", QString::number(amount), "display_blur_coc", amount, false);
    });
    connect(bar, &SidebarWnd::sigGridReflectionChanged, this, plainFraction("render.grid.reflection"));
    connect(bar, &SidebarWnd::sigColoringChanged, this, plainText("model.coloring"));
    connect(bar, &SidebarWnd::sigBackfaceChanged, this, plainText("render.backface_type"));
    connect(bar, &SidebarWnd::sigUnlitChanged, this, plainBool("model.unlit"));
    connect(bar, &SidebarWnd::sigCheckerboardChanged, this, plainBool("model.checkerboard.enable"));
    connect(bar, &SidebarWnd::sigNormalGlyphsChanged, this, plainBool("model.normal_glyphs.enable"));
    connect(bar, &SidebarWnd::sigAnimationSpeedChanged, view, &F3DWidget::setAnimationSpeed);
    connect(bar, &SidebarWnd::sigResetDisplayOptions, this, &SolidPane::resetDisplayOptions);
    connect(bar, &SidebarWnd::sigResetRenderOptions, this, &SolidPane::resetRenderOptions);
    connect(bar, &SidebarWnd::sigResetInspectOptions, this, &SolidPane::resetInspectOptions);
}

void SolidPane::setStoredOption(const char *option, const QString &value, const char *key, const QVariant &stored,
                                bool flush)
{
    m_f3dWidget->setOption(QString::fromLatin1(option), value);
    m_overriddenKeys.remove(QString::fromLatin1(key));
    if (!m_settings)
        return;
    m_settings->setValue(QString::fromLatin1(key), stored);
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
    for (const auto &[field, name] : flagFields)
        state.*field = option(name).toBool();
    for (const auto &[field, name] : textFields)
        state.*field = option(name).toString();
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
