// F3DWidget: loading. `load` validates the file and has the guard read it (or,
// with the guard switched off, probes it without OpenGL); the deferred load
// adds it on the widget's context the way the guard read it (without a guard:
// with the forced STEP reader and an ASCII alias as fallbacks); `reloadScene`
// re-adds it after an option that only acts when a scene is added. Every add
// goes through the guarded load, which checks the file first.

#include "f3dwidget.h"

#include "f3dlib.h"
#include "glcontextscope.h"
#include "guardedload.h"
#include "librarycall.h"
#include "loadrefusal.h"
#include "loadstatus.h"
#include "pathalias.h"
#include "scenereader.h"

#include <f3d/engine.h>
#include <f3d/options.h>
#include <f3d/scene.h>
#include <f3d/window.h>

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QOpenGLContext>

namespace {

// The files worth drawing a frame for while the guard reads them. The guard
// reads a file in a time that grows with its size; a smaller one is read
// sooner than the view could draw a frame ahead of the verdict, which the frame
// would then hold up by about its own drawing. A larger one is added after
// that frame more slowly than it gains: measured on binary STL, 50 MB gained
// about 0.1 s of its first frame, 250 MB lost about 1 s in the library's add.
constexpr qint64 drawAheadFromBytes = 16 * 1024 * 1024;
constexpr qint64 drawAheadUpToBytes = 64 * 1024 * 1024;

QString lowerSuffix(const QString &path)
{
    return QFileInfo(path).suffix().toLower();
}

// Why the file at `info` cannot be shown whatever it holds, if it cannot.
LoadRefusal refusalOfEntry(const QFileInfo &info)
{
    LoadRefusal refusal;
    if (!info.exists())
        refusal.cause = LoadRefusal::Cause::Missing;
    else if (!info.isFile())
        refusal.cause = LoadRefusal::Cause::NotAFile;
    else if (!info.isReadable())
        refusal.cause = LoadRefusal::Cause::Unreadable;
    else if (info.size() == 0)
        refusal.cause = LoadRefusal::Cause::Empty;
    return refusal;
}

} // namespace

bool isStepFile(const QString &path)
{
    const QString suffix = lowerSuffix(path);
    return suffix == QLatin1String("step") || suffix == QLatin1String("stp");
}

bool needsAsciiAlias(const QString &path)
{
    for (const QChar c : path)
        if (c.unicode() > 0x7f)
            return true;
    const QString suffix = QFileInfo(path).suffix();
    return suffix != suffix.toLower();
}

QString normalizeBoolText(QString text)
{
    if (text == QLatin1String("1"))
        return QStringLiteral("true");
    if (text == QLatin1String("0"))
        return QStringLiteral("false");
    return text;
}

bool F3DWidget::load(const QString &path, const QStringList &args)
{
    destroyEngine();
    clearLoadState();
    m_loadStatus->setFile(path);

    const QFileInfo info(path);
    const LoadRefusal invalid = refusalOfEntry(info);
    if (invalid.isRefused()) {
        showRefusal(invalid);
        return false;
    }
    m_filePath = info.absoluteFilePath();
    // A link is followed once, here: what is judged, checked and added is the
    // file it names now, whatever the link names later.
    m_loadPath = f3d::workaround::normalizeLoadPath(resolvedFile(m_filePath));

    for (const auto &[key, value] : parseArgPairs(args)) {
        if (key == QLatin1String("scene.force_reader")) {
            m_argForceReader = value.toStdString();
        } else if (key == QLatin1String("scene.skip_content_check")) {
            m_argSkipContentCheck = normalizeBoolText(value);
        } else if (key == QLatin1String("scene.camera.index")) {
            bool ok = false;
            const int index = value.toInt(&ok, 10);
            if (ok && index >= 0)
                m_argCameraIndex = index;
        }
    }
    return m_guarded->guarded() ? loadGuarded() : loadUnguarded();
}

bool F3DWidget::loadGuarded()
{
    // No library call in this process reads the file before the guard's verdict.
    GuardedLoad::Target target;
    target.file = resolvedFile(m_filePath);
    target.loadPath = m_loadPath;
    target.loadPathIsAlias = !m_aliasPath.isEmpty();
    target.forceReader = m_argForceReader;
    target.skipContentCheck = m_argSkipContentCheck;
    const LoadRefusal refusal = m_guarded->start(target);
    if (refusal.isRefused()) {
        clearLoadState();
        showRefusal(refusal);
        return false;
    }
    acceptLoad();
    return true;
}

bool F3DWidget::loadUnguarded()
{
    if (isStepFile(m_filePath)) {
        acceptLoad();
        return true;
    }

    // A file that no test could judge is accepted: a real failure shows when it is added.
    bool readable = false;
    bool tested = false;
    SceneReader::CheckOptions options;
    options.forceReader = m_argForceReader;
    if (m_argSkipContentCheck)
        options.skipContentCheck = m_argSkipContentCheck->toStdString();
    {
        const auto judge = [&](const QString &candidate) {
            librarycall::attempt([&] {
                readable = m_guarded->reader().supports(candidate, options);
                tested = true;
            });
        };
        judge(m_loadPath);
        if (!readable && needsAsciiAlias(m_loadPath)) {
            const QString alias = f3d::workaround::createAsciiAlias(m_filePath);
            if (!alias.isEmpty()) {
                judge(f3d::workaround::normalizeLoadPath(alias));
                if (readable) {
                    m_aliasPath = alias;
                    m_loadPath = f3d::workaround::normalizeLoadPath(alias);
                } else {
                    QFile::remove(alias);
                }
            }
        }
    }
    if (tested && !readable) {
        clearLoadState();
        showRefusal(LoadRefusal::of(LoadRefusal::Cause::UnsupportedContent));
        return false;
    }
    acceptLoad();
    return true;
}

void F3DWidget::acceptLoad()
{
    // A view already shown gets no new initializeGL: the load starts here
    // (the engine, made by it, links itself to the context).
    if (isValid() && context())
        loadModelInBackground();
}

void F3DWidget::loadModelInBackground()
{
    if (m_loadPending)
        return;
    m_loadPending = true;
    const quint64 generation = ++m_loadGeneration;
    QTimer::singleShot(0, this, [this, generation] { runDeferredLoad(generation); });
}

void F3DWidget::runDeferredLoad(quint64 generation)
{
    if (m_loadGeneration != generation)
        return;
    if (!isValid() || !context()) {
        failLoad(QStringLiteral("Failed to load 3D model"));
        return;
    }

    enum class Outcome { EngineFailure, LoadFailure, Success };
    Outcome outcome = Outcome::EngineFailure;
    {
        const GLContextScope current(this);
        if (current && (m_engine || initEngine())) {
            m_guarded->checkBeforeAdd();
            if (m_guarded->state() == GuardedLoad::State::Waiting) {
                // The engine is made, and its first frame prepared, while the
                // guard reads; the verdict resumes this load.
                m_guardWaitGeneration = generation;
                // Behind a verdict already in, which then comes first.
                const qint64 bytes = QFileInfo(m_filePath).size();
                if (bytes >= drawAheadFromBytes && bytes <= drawAheadUpToBytes)
                    QTimer::singleShot(0, this, [this, generation] { drawUnseenWhileWaiting(generation); });
                return;
            }
            const bool ok = m_guarded->state() == GuardedLoad::State::Off ? addFirstWay() : addGuardedWay();
            outcome = ok ? Outcome::Success : Outcome::LoadFailure;
        }
    }
    switch (outcome) {
    case Outcome::EngineFailure:
        failLoad(QStringLiteral("Failed to initialize 3D engine"));
        break;
    case Outcome::LoadFailure:
        failLoad(QStringLiteral("Failed to load 3D model"));
        break;
    case Outcome::Success:
        finishLoad();
        break;
    }
}

void F3DWidget::onVerdictArrived()
{
    m_loadStatus->endWait();
    if (m_guarded->state() == GuardedLoad::State::Read && guardprotocol::usesAlias(m_guarded->way())) {
        const QString alias = m_guarded->takeAlias();
        if (!alias.isEmpty()) {
            m_aliasPath = alias;
            m_loadPath = f3d::workaround::normalizeLoadPath(m_aliasPath);
        }
    }
    const quint64 waiting = std::exchange(m_guardWaitGeneration, 0);
    if (waiting != 0 && m_loadPending && waiting == m_loadGeneration)
        runDeferredLoad(waiting);
}

bool F3DWidget::addGuardedWay()
{
    if (m_guarded->state() == GuardedLoad::State::Refused) {
        m_guarded->logRefusal();
        return false;
    }
    // Only the way the guard read it: the view's context never sees another reader's attempt.
    m_forceReader = guardprotocol::forcesStep(m_guarded->way())
        ? std::optional<std::string>(guardprotocol::stepReader)
        : m_argForceReader;
    return tryAddScene("Error loading model");
}

bool F3DWidget::tryAddScene(const char *phrase)
{
    bool added = false;
    const bool completed = librarycall::attempt([&] { added = addSceneContent(); }, [&](const char *text) {
        m_lastAddError = text ? QString::fromUtf8(text) : QString();
        librarycall::logFailure(phrase, text, "path:", m_loadPath);
    });
    return completed && added;
}

bool F3DWidget::addFirstWay()
{
    // The ways in their order; a later way is tried only after the library
    // threw on the one before (an engine-less add fails the same every way).
    const std::optional<std::string> ownReader = m_forceReader;
    const bool stepRetry = isStepFile(m_filePath) && !ownReader;
    const bool aliasRetry = m_aliasPath.isEmpty() && needsAsciiAlias(m_filePath);
    for (const guardprotocol::Way way : guardprotocol::waysFor(stepRetry, aliasRetry)) {
        if (!m_engine)
            return false;
        const bool step = guardprotocol::forcesStep(way);
        if (guardprotocol::usesAlias(way) && m_aliasPath.isEmpty()) {
            m_aliasPath = f3d::workaround::createAsciiAlias(m_filePath);
            if (m_aliasPath.isEmpty())
                return false;
            m_loadPath = f3d::workaround::normalizeLoadPath(m_aliasPath);
            qDebug() << "[SolidPane]" << "Retry loading via alias:" << m_loadPath;
        }
        if (way != guardprotocol::Way::Direct)
            librarycall::attempt([this] { m_engine->getScene().clear(); });
        // Some STEP files are only read when the reader is named explicitly.
        m_forceReader = step ? std::optional<std::string>(guardprotocol::stepReader) : ownReader;
        if (tryAddScene(step ? "Retry loading STEP with forced reader failed" : "Error loading model"))
            return true;
        m_forceReader = ownReader;
    }
    return false;
}

bool F3DWidget::addSceneContent()
{
    if (!m_engine)
        return false;
    f3d::options &options = m_engine->getOptions();
    if (m_forceReader)
        options.setAsString("scene.force_reader", *m_forceReader);
    else
        options.removeValue("scene.force_reader");

    if (!m_guarded->add(*m_engine, m_loadPath))
        return false;

    if (options.hasValue("scene.camera.index")) {
        const int index = std::get<int>(options.get("scene.camera.index"));
        if (index >= 0 && index < getCameraCount()) {
            m_cameraIndex = index;
            m_engine->getWindow().getCamera().setCurrentAsDefault();
        } else {
            qDebug() << "[SolidPane]" << "Camera index out of range:" << index;
            m_cameraIndex = -1;
            options.removeValue("scene.camera.index");
            setupDefaultCamera();
        }
    } else {
        m_cameraIndex = -1;
        setupDefaultCamera();
    }

    resetAnimationAfterAdd();

    if (m_nodeVisibility.isEmpty()) {
        for (const f3d::node_state_t &node : m_engine->getScene().getSceneHierarchy())
            m_nodeVisibility.insert(node.id, node.visible);
    }
    return true;
}

void F3DWidget::emitAnimationState()
{
    emit sigAnimationStateChanged(m_animPlaying);
    emit sigAnimationProgressChanged(m_animTime, getAnimationDuration());
}

void F3DWidget::finishLoad()
{
    // The model shows: gone are the Loading text and a refusal of an earlier try.
    hideStatus();
    m_loadPending = false;
    emit sigLoaded();
    emitAnimationState();
    requestRender();
}

void F3DWidget::failLoad(const QString &message)
{
    m_loadStatus->endWait();
    if (!m_aliasPath.isEmpty()) {
        QFile::remove(m_aliasPath);
        m_aliasPath.clear();
    }
    m_forceReader.reset();
    m_cameraIndex = -1;
    if (m_engine)
        librarycall::attempt([this] { m_engine->getOptions().removeValue("scene.camera.index"); });
    m_loadPending = false;
    showRefusal(refusalOfFailedLoad(message));
    emit sigLoadFailed();
    emit sigError(message);
}

void F3DWidget::clearLoadState()
{
    ++m_loadGeneration;
    m_guarded->drop();
    m_guardWaitGeneration = 0;
    m_lastAddError.clear();
    if (!m_aliasPath.isEmpty()) {
        QFile::remove(m_aliasPath);
        m_aliasPath.clear();
    }
    m_filePath.clear();
    m_loadPath.clear();
    m_forceReader.reset();
    m_argForceReader.reset();
    m_argSkipContentCheck.reset();
    m_argCameraIndex.reset();
    m_nodeVisibility.clear();
    m_cameraIndex = -1;
    m_animSelection = -1;
}

bool F3DWidget::reloadScene(const Step &apply, const Step &restore, const char *what)
{
    if (!m_engine || m_loadPending)
        return false;
    // Clearing and adding the scene deletes and makes GL objects: only on the engine's own context.
    const GLContextScope current(this);
    if (!current)
        return false;
    // What the guard read is no longer there: the file is loaded anew, judged
    // first, and the change asked for is not made on a file nobody judged.
    if (!m_guarded->unchangedSinceRead()) {
        qDebug() << "[SolidPane]" << "Error" << what << ": the file changed since it was read";
        reloadChangedFile();
        return false;
    }
    m_loadPending = true;

    bool ok = false;
    const bool completed = librarycall::attempt(
        [&] {
            stopCameraAnimation();
            m_animTimer.stop();
            apply();
            m_engine->getScene().clear();
            ok = addSceneContent();
            m_loadPending = false;
        },
        [what](const char *text) {
            if (text)
                qDebug() << "[SolidPane]" << "Error" << what << ":" << text;
            else
                qDebug() << "[SolidPane]" << "Error" << what;
        });
    if (completed && ok) {
        emitAnimationState();
        requestRender();
        return true;
    }
    if (completed)
        qDebug() << "[SolidPane]" << "Error" << what << ": failed to reload scene";

    // Back to the options and scene from before; `restore` swallows its own errors.
    restore();
    bool restored = false;
    librarycall::attempt([this] { m_engine->getScene().clear(); });
    librarycall::attempt([&] { restored = addSceneContent(); });
    m_loadPending = false;
    if (!restored) {
        m_animTimer.stop();
        m_animTime = 0;
        m_animPlaying = false;
    }
    emitAnimationState();
    requestRender();
    return false;
}

void F3DWidget::reloadChangedFile()
{
    stopCameraAnimation();
    m_animTimer.stop();
    librarycall::attempt([this] { m_engine->getScene().clear(); });
    // The new content has its own nodes and their first visibility.
    m_nodeVisibility.clear();
    requestRender();
    loadModelInBackground();
}

void F3DWidget::setAdjacentFiles(const QStringList &files)
{
    m_guarded->setAdjacentFiles(files);
    connect(this, &F3DWidget::sigLoaded, this, &F3DWidget::judgeAdjacentFilesAfterFrame, Qt::UniqueConnection);
    connect(this, &F3DWidget::sigLoadFailed, m_guarded, &GuardedLoad::judgeAdjacentFiles, Qt::UniqueConnection);
}

void F3DWidget::judgeAdjacentFilesAfterFrame()
{
    // A guard read of the next file, and the guard it starts, would take the
    // processor and memory from this one's first frame and from the
    // progressive frames after it: it waits for the last of them.
    const auto once = Qt::ConnectionType(Qt::UniqueConnection | Qt::SingleShotConnection);
    connect(this, &QOpenGLWidget::frameSwapped, m_guarded, &GuardedLoad::noteShown, once);
    connect(this, &F3DWidget::sigFramesDone, m_guarded, &GuardedLoad::judgeAdjacentFiles, once);
}

bool F3DWidget::isVolumeFile() const
{
    static const QStringList volumeSuffixes = {
        QStringLiteral("vdb"), QStringLiteral("nrrd"), QStringLiteral("nhdr"), QStringLiteral("nhrd"),
        QStringLiteral("mha"), QStringLiteral("mhd"),  QStringLiteral("dcm"),  QStringLiteral("vti"),
        QStringLiteral("vtr"), QStringLiteral("vts"),
    };
    return volumeSuffixes.contains(lowerSuffix(m_filePath));
}
