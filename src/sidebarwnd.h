// The options sidebar beside the 3D view: turns every user change on its
// controls into one signal and shows whatever state the viewer hands it.
#pragma once

#include "keyspage.h"
#include "scenehierarchy.h"

#include <QList>
#include <QString>
#include <QWidget>

class Ui_SidebarWnd;

namespace shortcut {
class Map;
}

class SidebarWnd : public QWidget
{
    Q_OBJECT

public:
    // Snapshot of every control value; the viewer fills it from the 3D view.
    struct State
    {
        bool showAxis = false;
        bool showGrid = false;
        bool showEdges = false;
        bool showScalarBar = false;
        bool showMetadata = false;
        bool showFps = false;
        bool ambientOcclusion = false;
        bool toneMapping = false;
        bool orthographic = false;
        bool hdriAmbient = false;
        bool volumeRendering = false;
        bool volumeFile = false; // the loaded file is a volume: offer the volume box
        bool unlit = false;
        bool checkerboard = false;
        bool normalGlyphs = false;
        bool vertexNormals = true; // the file may give its vertices normals: the glyphs have something to show
        bool hasAnimation = false;
        bool animationPlaying = false;
        bool animationLoop = true;
        bool animationReverse = false;
        QString pointSprites = QStringLiteral("none");
        QString antialiasing = QStringLiteral("none");
        QString blending = QStringLiteral("none");
        QString skybox = QStringLiteral("disabled");
        QString coloring = QStringLiteral("material");
        QString backface = QStringLiteral("visible");
        QString upDirection = QStringLiteral("+Y");
        int animationIndex = -1; // -1: all animations
        int cameraCount = 0;     // cameras stored in the scene
        int cameraIndex = -1;    // -1: the default camera
        int opacityPercent = 100;
        int blurAmount = 20;
        int gridReflectionPercent = 0;
        double animationSpeed = 1.0;
    };

    // One row of the node tree.
    using SceneNodeItem = scenehierarchy::Item;

    explicit SidebarWnd(QWidget *parent = nullptr);
    ~SidebarWnd() override;

    // Shows `state` on every control without emitting anything.
    void syncControls(const State &state);
    // Refills the clip box: "All Animations", then `names`; selects `selection` + 1.
    void setAnimationList(const QList<QString> &names, int selection);
    // Playback position and duration in seconds.
    void updateAnimationProgress(double position, double duration);
    void setSceneHierarchy(const QList<SceneNodeItem> &items);
    // The key map listed on the Keys page; not owned, must outlive the sidebar.
    void setShortcutMap(const shortcut::Map *map);
    void updateDPR(double scale);
    void updateTheme();

signals:
    void sigPlayAnimation(bool play);
    void sigSeekAnimation(double seconds);
    void sigAnimationSelectionChanged(int index);
    void sigAnimationLoopChanged(bool loop);
    void sigAnimationReverseChanged(bool reverse);
    void sigCameraReset();
    void sigCameraFront();
    void sigCameraBack();
    void sigCameraLeft();
    void sigCameraRight();
    void sigCameraTop();
    void sigCameraBottom();
    void sigUpDirectionChanged(const QString &direction);
    void sigCameraPresetChanged(int index);
    void sigOrthographicChanged(bool on);
    void sigNodeVisibilityChanged(int nodeId, bool visible);
    void sigResetSceneHierarchy();
    void sigShowAxis(bool);
    void sigShowGrid(bool);
    void sigShowEdge(bool);
    void sigPointSpritesChanged(const QString &mode);
    void sigShowScalarBar(bool);
    void sigShowMetadata(bool);
    void sigShowFPS(bool);
    void sigAntialiasingChanged(const QString &mode);
    void sigShowAmbientOcclusion(bool);
    void sigShowToneMapping(bool);
    void sigBlendingChanged(const QString &mode);
    void sigShowHdriAmbient(bool);
    void sigSkyboxChanged(const QString &mode);
    void sigShowVolumeRendering(bool);
    void sigBlurAmountChanged(int amount);
    void sigGridReflectionChanged(double reflection);
    void sigOpacityChanged(double opacity);
    void sigAnimationSpeedChanged(double speed);
    void sigResetDisplayOptions();
    void sigResetRenderOptions();
    void sigColoringChanged(const QString &mode);
    void sigBackfaceChanged(const QString &mode);
    void sigUnlitChanged(bool on);
    void sigCheckerboardChanged(bool on);
    void sigNormalGlyphsChanged(bool on);
    void sigResetInspectOptions();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void on_pushButton_ani_play_clicked();

private:
    void prepareFrame();
    void fillValueBoxes();
    void removeKeyboardFocus();
    void connectControls();
    void connectValueBoxes();
    void connectSliders();

    void updateCameraAxisLabels(const QString &upDirection);
    void updateAnimationPlayBtnText();

    void initKeys();
    void renderKeys(double scale);
    void updateKeysHeight();

    void updateSceneTreeHeight();
    void relayoutSceneTree();

    bool m_playing = true;   // true shows "Pause", false "Play"
    bool m_updating = false; // set while the sidebar writes its own controls: handlers stay silent
    double m_dpr = 1.0;
    keyspage::HeightMemo m_keysHeight;
    const shortcut::Map *m_shortcuts = nullptr; // not owned
    Ui_SidebarWnd *m_ui = nullptr;              // owned

    // Tests reach the keys page's measurements through this.
    friend class SidebarWndTestAccess;
};
