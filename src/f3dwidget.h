// The 3D view: a QOpenGLWidget that owns one libf3d engine made on its own
// OpenGL context, loads the previewed file into it and paints it on request.
#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QOpenGLWidget>
#include <QPair>
#include <QPointF>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <QVector3D>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "shortcut.h"

#include <QColor>

class GuardClient;
class GuardedLoad;
class LoadStatus;
class SceneReader;
struct LoadRefusal;

namespace f3d {
class engine;
}
namespace gltracker {
class Tracker;
}

class F3DWidget : public QOpenGLWidget
{
    Q_OBJECT

public:
    // View presets; the values are the keys that select them by default.
    enum CameraPos {
        Front = Qt::Key_1,
        Back = Qt::Key_2,
        Left = Qt::Key_3,
        Right = Qt::Key_4,
        Top = Qt::Key_5,
        Bottom = Qt::Key_6,
        Default = Qt::Key_Return,
    };

    // One node of the engine's scene tree.
    struct SceneNode
    {
        int id = -1;
        int parentId = -1;
        int aux = 0;
        QString name;
        bool visible = true;
        bool auxFlag = false;
        bool collapsed = false;
    };

    using ArgPairs = QList<QPair<QString, QString>>;

    // `guards` judges each file before it is read here; without one, every
    // file is refused (unless the settings switch the guard off). `reader`
    // reads files into the library; none: the library's own.
    explicit F3DWidget(QWidget *parent = nullptr, GuardClient *guards = nullptr,
                       std::shared_ptr<SceneReader> reader = nullptr);
    ~F3DWidget() override;

    // Loading
    bool load(const QString &path, const QStringList &args);
    bool isVolumeFile() const;
    // The files the host may show next, most likely first; set before `load`.
    // Once this view's file is shown or refused, the guard judges them at low
    // priority, with the same arguments, for as long as the view lives.
    void setAdjacentFiles(const QStringList &files);

    // Plugin arguments and option access
    static ArgPairs parseArgPairs(const QStringList &args);
    static QString parseUpDirectionFromArgs(const QStringList &args);
    QSet<QString> applyOptions(const QStringList &args);
    QVariant getOption(const QString &name) const;
    void setOption(const QString &name, const QString &value);

    // Camera
    void moveCamera(CameraPos pos);
    QString upDirection() const;
    void setInitialUpDirection(const QString &direction);
    bool setUpDirection(const QString &direction);
    bool resetCameraAndUpDirection(const QString &direction);
    int getCameraCount() const;
    int getCameraIndex() const;
    bool setCameraIndex(int index);

    // Animation
    bool hasAnimation() const;
    double getAnimationDuration() const;
    double getAnimationPosition() const;
    QStringList getAnimationNames();
    int getAnimationSelection() const;
    bool setAnimationSelection(int index);
    void setAnimationState(bool play);
    bool isAnimationRunning() const;
    void setAnimationLoop(bool loop);
    bool isAnimationLoopEnabled() const;
    void setAnimationReverse(bool reverse);
    bool isAnimationReverse() const;
    void setAnimationSpeed(double speed);
    double getAnimationSpeed() const;
    void seekAnimation(double seconds);
    bool stepKeyFrame(int direction);

    // Scene hierarchy
    QList<SceneNode> getSceneHierarchy();
    bool setNodeVisibility(int id, bool visible);
    bool resetSceneVisibility();

    // Clipboard
    bool copyImageToClipboard();
    bool copyTransparentImageToClipboard();

    // Keyboard actions: true when the action was carried out.
    bool triggerAction(shortcut::Action action);

    // Display
    void setUIScale(double scale);
    bool isAxisVisible() const;
    void setShortcutMap(const shortcut::Map *map);

Q_SIGNALS:
    void sigLoaded();
    void sigError(const QString &message);
    void sigInfoToast(const QString &message);
    void sigAnimationStateChanged(bool playing);
    void sigAnimationProgressChanged(double current, double duration);
    void sigOptionChanged(shortcut::Action action);

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    using Step = std::function<void()>;

    // Engine lifecycle and painting
    bool initEngine();
    void destroyEngine();
    void deleteObjectsLeftByEngine();
    void requestRender();
    void renderFrame();
    void drawUnseenWhileWaiting(quint64 generation);
    bool needsProgressiveFrames();
    void applyUIScale();
    QSize framebufferSize(int w, int h) const;

    // Loading
    bool loadGuarded();
    bool loadUnguarded();
    void acceptLoad();
    void loadModelInBackground();
    void runDeferredLoad(quint64 generation);
    void onVerdictArrived();
    bool addFirstWay();
    bool addGuardedWay();
    bool tryAddScene(const char *phrase);
    bool addSceneContent();
    void finishLoad();
    void failLoad(const QString &message);
    void clearLoadState();
    bool reloadScene(const Step &apply, const Step &restore, const char *what);
    void reloadChangedFile();
    // Adds the scene again as it is, the camera where it was.
    void reAddKeepingCamera(const char *what);
    // What a change of option `name` from `before` to `after` needs a fresh
    // add of the scene for (a phrase for the log), or null.
    static const char *reAddFor(const QString &name, const QVariant &before, const QVariant &after);
    void emitAnimationState();
    void judgeAdjacentFilesAfterFrame();

    // Camera
    void moveCameraTo(const QVector3D &position, const QVector3D &focalPoint, const QVector3D &viewUp);
    void stopCameraAnimation();
    QVector3D cameraDirection(CameraPos pos) const;
    QVector3D cameraUpVector(CameraPos pos) const;
    void setupDefaultCamera();
    bool reloadCameraAndUpDirection(std::optional<int> index, std::optional<QString> up, const char *reason);
    void applyCameraIndex(int index);

    // Plugin arguments: the up direction (empty: none) and the scene camera
    // they name, set after every other option; else, for `reAdd` (a phrase
    // for the log, or null), the scene added again as it is.
    void applySceneArguments(const QString &up, std::optional<int> camera, const char *reAdd,
                             QSet<QString> &applied);

    // Interaction
    struct ActionOutcome;
    ActionOutcome carryOutAction(shortcut::Action action);
    void stepBlurAmount(int step);
    void stepAnimationSpeed(double step);

    // Animation
    void onAnimTick();
    void advanceAnimation(qint64 elapsedMs);
    void resetAnimationAfterAdd();
    void showAnimationTime();

    QElapsedTimer m_animClock;
    QTimer m_animTimer;
    double m_animSpeed = 1.0;
    double m_animTime = 0.0;
    bool m_animPlaying = true;
    bool m_animLoop = true;
    bool m_animReverse = false;
    int m_animSelection = -1;
    // The GL objects of the engine; made before it and dropped after it.
    std::unique_ptr<gltracker::Tracker> m_glObjects;
    std::unique_ptr<f3d::engine> m_engine;
    QMetaObject::Connection m_contextConnection;
    QString m_filePath;
    QString m_loadPath;
    QString m_aliasPath;
    std::optional<std::string> m_forceReader;
    std::optional<std::string> m_argForceReader;
    std::optional<QString> m_argSkipContentCheck;
    std::optional<int> m_argCameraIndex;
    QHash<int, bool> m_nodeVisibility;
    bool m_loadPending = false;
    quint64 m_loadGeneration = 0;
    int m_progressiveFrames = 0;
    QTimer m_renderTimer;
    int m_cameraIndex = -1;
    QString m_upDirection = QStringLiteral("+Y");
    double m_uiScale = 1.0;
    const shortcut::Map *m_shortcuts = nullptr;
    QPointF m_lastMousePos;

    // The guard's side of loading: the verdict, the checks before each add,
    // judging ahead; and what the view says in place of a model.
    GuardedLoad *m_guarded = nullptr;
    LoadStatus *m_loadStatus = nullptr;
    quint64 m_guardWaitGeneration = 0; // the deferred load waiting for the verdict, 0 for none
    bool m_engineHasDrawn = false;     // the engine drew a frame: its shaders and framebuffers exist
    QString m_lastAddError;            // the library's text when the add failed here

Q_SIGNALS:
    // A load ended without a model; sigError follows with the host's message.
    void sigLoadFailed();
    // The frame now on screen is the last one asked for: no progressive frame follows.
    void sigFramesDone();

private:
    // The file's name and the refusal's reason in the user's words.
    void showRefusal(const LoadRefusal &refusal);
    void hideStatus();
    static QColor paletteBackground();
    void clearToBackground();
    void recordBackground(const QString &value);
    // The refusal a failed deferred load stands for.
    LoadRefusal refusalOfFailedLoad(const QString &message) const;

    QColor m_background = paletteBackground();

    // Tests reach the engine's camera and the animation clock through this.
    friend class F3DWidgetTestAccess;
};

// Installs the bridge from the library's log to the debug stream, once per process.
void initF3DLogging();

// Whether the suffix (any case) is that of a STEP file: these skip the probe.
bool isStepFile(const QString &path);
// Whether the library may need an ASCII alias: a character above U+007F, or a
// suffix with upper-case letters.
bool needsAsciiAlias(const QString &path);
// "1" and "0" as the library's boolean texts; anything else unchanged.
QString normalizeBoolText(QString text);
