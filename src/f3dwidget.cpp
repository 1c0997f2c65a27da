// F3DWidget: construction, the engine on the widget's own context, painting
// with progressive frames, UI scale, and the bridge from the library's log.

#include "f3dwidget.h"

#include "f3dlib.h"
#include "glcontextscope.h"
#include "gltracker.h"
#include "guardedload.h"
#include "librarycall.h"
#include "loadstatus.h"
#include "startoptions.h"

#include <f3d/engine.h>
#include <f3d/log.h>
#include <f3d/options.h>
#include <f3d/window.h>

#include <QDebug>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

namespace {

// Process-wide, used on the GUI thread only.
bool loggingInstalled = false;

constexpr int progressiveFrameCount = 8;
constexpr int frameSpacingMs = 16;

void forwardLibraryMessage(f3d::log::VerboseLevel level, const std::string &message)
{
    const QString text = QString::fromUtf8(message.data(), int(message.size())).trimmed();
    if (text.isEmpty())
        return;
    switch (level) {
    case f3d::log::VerboseLevel::DEBUG:
    case f3d::log::VerboseLevel::INFO:
    case f3d::log::VerboseLevel::QUIET:
        return;
    case f3d::log::VerboseLevel::WARN:
        qDebug() << "[SolidPane]" << "[F3D] [warn]" << text;
        return;
    default:
        qDebug() << "[SolidPane]" << "[F3D] [error]" << text;
    }
}

void logLibraryVersion()
{
    librarycall::attempt([] {
        qDebug() << "[SolidPane]" << "f3d version"
                 << QString::fromStdString(f3d::engine::getLibInfo().VersionFull);
    });
}

} // namespace

void initF3DLogging()
{
    if (loggingInstalled)
        return;
    loggingInstalled = true;
    librarycall::attempt([] {
        f3d::log::setUseColoring(false);
        f3d::log::forward(&forwardLibraryMessage);
        f3d::log::setVerboseLevel(f3d::log::VerboseLevel::QUIET, true);
    });
}

F3DWidget::F3DWidget(QWidget *parent, GuardClient *guards, std::shared_ptr<SceneReader> reader)
    : QOpenGLWidget(parent), m_guarded(new GuardedLoad(guards, std::move(reader), this)),
      m_loadStatus(new LoadStatus(this))
{
    qDebug() << "[SolidPane]" << this;
    // Lists of doubles and ints travel in option variants as the library's own types.
    qRegisterMetaType<std::vector<double>>();
    qRegisterMetaType<std::vector<int>>();
    setFocusPolicy(Qt::StrongFocus);
    // Every frame draws the whole view, so the framebuffer need not be
    // cleared before it: clearing it waits on the last frame's composition.
    setUpdateBehavior(QOpenGLWidget::PartialUpdate);
    connect(&m_animTimer, &QTimer::timeout, this, &F3DWidget::onAnimTick);
    m_renderTimer.setSingleShot(true);
    m_renderTimer.setInterval(frameSpacingMs);
    connect(&m_renderTimer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    connect(this, &QOpenGLWidget::frameSwapped, this, [this] {
        if (m_progressiveFrames == 0 && !m_renderTimer.isActive())
            emit sigFramesDone();
    });
    m_loadStatus->setBackground(m_background);
    connect(m_guarded, &GuardedLoad::waitStarted, m_loadStatus, &LoadStatus::expectWait);
    connect(m_guarded, &GuardedLoad::verdictArrived, this, &F3DWidget::onVerdictArrived);
    initF3DLogging();
    logLibraryVersion();
}

F3DWidget::~F3DWidget()
{
    destroyEngine();
    clearLoadState();
    qDebug() << "[SolidPane]" << "~" << this;
}

void F3DWidget::initializeGL()
{
    QOpenGLWidget::initializeGL();
    destroyEngine();
    if (m_loadPath.isEmpty())
        return;
    if (!context()) {
        emit sigError(QStringLiteral("Failed to initialize 3D engine"));
        return;
    }
    m_contextConnection = connect(context(), &QOpenGLContext::aboutToBeDestroyed, this,
                                  &F3DWidget::destroyEngine, Qt::DirectConnection);
    loadModelInBackground();
}

bool F3DWidget::initEngine()
{
    if (m_engine)
        return true;
    bool created = false;
    const bool completed = librarycall::attemptLogged("Error initializing F3D engine", [&] {
        logLibraryVersion();
        f3dlib::ensurePluginsLoaded();
        if (!context())
            return;
        if (!m_contextConnection)
            m_contextConnection = connect(context(), &QOpenGLContext::aboutToBeDestroyed, this,
                                          &F3DWidget::destroyEngine, Qt::DirectConnection);
        // Every address goes through the tracker, which sees each object the library makes and deletes.
        m_glObjects = std::make_unique<gltracker::Tracker>(context());
        m_engine = std::make_unique<f3d::engine>(
            f3d::engine::createExternal([this, tracker = m_glObjects.get()](const char *name) {
                QOpenGLContext *current = context();
                return current ? tracker->resolve(name, current->getProcAddress(name)) : nullptr;
            }));

        f3d::options &options = m_engine->getOptions();
        // Grid and axis on from the first frame: they are the display defaults.
        options.set("model.color.opacity", 1.0);
        options.set("render.grid.enable", true);
        options.set("ui.axis", true);
        m_animSelection = -1;
        startoptions::apply(options, false);
        librarycall::attempt([&] { options.setAsString("scene.up_direction", m_upDirection.toStdString()); });
        // The colour the view has shown since its first frame, so the engine's first frame keeps it.
        librarycall::attempt([&] {
            const auto fraction = [](float value) { return QString::number(double(value), 'g', 9); };
            options.setAsString("render.background.color",
                                QStringLiteral("%1,%2,%3")
                                    .arg(fraction(m_background.redF()), fraction(m_background.greenF()),
                                         fraction(m_background.blueF()))
                                    .toStdString());
        });

        m_forceReader = m_argForceReader;
        if (m_argSkipContentCheck)
            librarycall::attempt(
                [&] { options.setAsString("scene.skip_content_check", m_argSkipContentCheck->toStdString()); });
        applyCameraIndex(m_argCameraIndex.value_or(-1));

        const QSize pixels = framebufferSize(width(), height());
        m_engine->getWindow().setSize(pixels.width(), pixels.height());
        applyUIScale();
        created = true;
    });
    if (!completed)
        destroyEngine();
    return completed && created;
}

void F3DWidget::destroyEngine()
{
    disconnect(m_contextConnection);
    m_contextConnection = QMetaObject::Connection();
    m_animTimer.stop();
    m_renderTimer.stop();
    stopCameraAnimation();
    ++m_loadGeneration;
    m_loadPending = false;
    if (m_engine || m_glObjects) {
        const GLContextScope current(this);
        // Without its own context (gone or lost) the library's deletions must not reach another one.
        if (!current && QOpenGLContext::currentContext())
            QOpenGLContext::currentContext()->doneCurrent();
        librarycall::attempt([this] { m_engine.reset(); });
        if (current)
            deleteObjectsLeftByEngine();
    }
    m_engine.reset();
    m_engineHasDrawn = false;
    m_glObjects.reset();
}

void F3DWidget::deleteObjectsLeftByEngine()
{
    // The library leaves some objects alive when its engine goes (two depth
    // renderbuffers the size of the view); in the share group, which lives as
    // long as the host's window, they would stay for good.
    const gltracker::Ledger deleted = m_glObjects->deleteAlive();
    if (deleted.total() > 0)
        qDebug() << "[SolidPane]" << "Deleted GL objects the engine left:" << deleted.describe();
}

void F3DWidget::paintGL()
{
    // Without a scene the view shows its background, never what the framebuffer held.
    if (!m_engine || m_guarded->state() == GuardedLoad::State::Waiting) {
        clearToBackground();
        return;
    }
    renderFrame();
    if (m_progressiveFrames > 0) {
        --m_progressiveFrames;
        if (!m_renderTimer.isActive())
            m_renderTimer.start();
    }
}

void F3DWidget::renderFrame()
{
    librarycall::attemptLogged("Error rendering", [this] { m_engine->getWindow().render(); });
    m_engineHasDrawn = true;
}

void F3DWidget::drawUnseenWhileWaiting(quint64 generation)
{
    // Most of a first frame does not depend on the file: the shaders of the
    // render passes, the axis and the background, the framebuffers they draw
    // into. Drawing the empty scene once while the guard reads makes them, so
    // that the model's first frame after the verdict only adds what is its own.
    if (generation != m_guardWaitGeneration || !m_engine || m_engineHasDrawn
        || m_guarded->state() != GuardedLoad::State::Waiting)
        return;
    const GLContextScope current(this);
    if (!current)
        return;
    // Drawn into the view's own framebuffer, never shown: the view keeps its background.
    context()->functions()->glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
    renderFrame();
    clearToBackground();
}

void F3DWidget::requestRender()
{
    if (m_engine && needsProgressiveFrames()) {
        m_progressiveFrames = progressiveFrameCount;
    } else {
        m_progressiveFrames = 0;
        m_renderTimer.stop();
    }
    update();
}

bool F3DWidget::needsProgressiveFrames()
{
    if (!m_engine)
        return false;
    // Temporal anti-aliasing and ray tracing both converge over several frames.
    return getOption(QStringLiteral("render.effect.antialiasing.mode")).toString() == QLatin1String("taa")
        || getOption(QStringLiteral("render.raytracing.enable")).toBool();
}

QSize F3DWidget::framebufferSize(int w, int h) const
{
    // Qt sizes widgets in device-independent pixels, but the framebuffer the
    // library draws into has device pixels: on a scaled screen the picture
    // would otherwise fill only a corner of it.
    const qreal ratio = devicePixelRatioF();
    return QSize(qRound(w * ratio), qRound(h * ratio));
}

void F3DWidget::resizeGL(int w, int h)
{
    if (!m_engine)
        return;
    const QSize pixels = framebufferSize(w, h);
    librarycall::attempt([&] { m_engine->getWindow().setSize(pixels.width(), pixels.height()); });
    requestRender();
}

void F3DWidget::setUIScale(double scale)
{
    m_uiScale = scale;
    applyUIScale();
}

void F3DWidget::applyUIScale()
{
    if (!m_engine)
        return;
    librarycall::attempt([this] { m_engine->getOptions().set("ui.scale", m_uiScale); });
    requestRender();
}

bool F3DWidget::isAxisVisible() const
{
    return getOption(QStringLiteral("ui.axis")).toBool();
}

void F3DWidget::setShortcutMap(const shortcut::Map *map)
{
    m_shortcuts = map;
}
