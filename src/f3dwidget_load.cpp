// F3DWidget: loading. `load` validates and probes the file without OpenGL;
// the deferred load adds it on the widget's context, with the forced STEP
// reader and an ASCII alias as fallbacks; `reloadScene` re-adds it after an
// option that only acts when a scene is added.

#include "f3dwidget.h"

#include "f3dlib.h"
#include "glcontextscope.h"
#include "guardclient.h"
#include "librarycall.h"
#include "loadrefusal.h"
#include "pathalias.h"

#include <f3d/engine.h>
#include <f3d/options.h>
#include <f3d/scene.h>
#include <f3d/window.h>

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QOpenGLContext>

namespace {

// How long `load` waits for the guard's check of a file: a normal file is
// checked in a few milliseconds; a longer check is judged by its extension
// now and ends, if the guard then refuses the file, as a failed load.
constexpr int checkWaitMs = 250;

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
    setStatusFile(path);

    const QFileInfo info(path);
    const LoadRefusal invalid = refusalOfEntry(info);
    if (invalid.isRefused()) {
        showRefusal(invalid);
        return false;
    }
    m_filePath = info.absoluteFilePath();
    m_loadPath = f3d::workaround::normalizeLoadPath(m_filePath);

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
    return GuardClient::instance().isEnabled() ? loadGuarded() : loadUnguarded();
}

bool F3DWidget::loadGuarded()
{
    // No library call in this process reads the file before the guard's
    // verdict: the guard runs the library's check, and the answer is taken
    // if it comes within a moment; a file whose check takes longer is judged
    // by its extension now and by the guard's verdict later.
    startGuardRead();
    if (!isStepFile(m_filePath)) {
        const GuardClient::Early early = GuardClient::instance().awaitCheck(m_guardTicket, checkWaitMs);
        LoadRefusal refusal;
        if (early.progress == GuardClient::Progress::Decided && early.verdict.kind == GuardVerdict::Kind::Refused) {
            refusal = early.verdict.refusal;
            logRefusal(refusal, early.verdict.remembered);
        } else if (early.progress == GuardClient::Progress::Waiting && !m_argForceReader
                   && !f3dlib::hasReaderFor(lowerSuffix(m_filePath))) {
            refusal.cause = LoadRefusal::Cause::UnsupportedExtension;
            refusal.detail = QFileInfo(m_filePath).suffix();
        }
        if (refusal.isRefused()) {
            clearLoadState();
            showRefusal(refusal);
            return false;
        }
    }
    acceptLoad();
    return true;
}

bool F3DWidget::loadUnguarded()
{
    m_guardRead = GuardRead::Off;
    if (isStepFile(m_filePath)) {
        acceptLoad();
        return true;
    }

    // A file that no test could judge is accepted: a real failure shows when it is added.
    bool readable = false;
    bool tested = false;
    librarycall::attempt([&] {
        f3dlib::ensurePluginsLoaded();
        f3d::engine probe = f3d::engine::createNone();
        f3d::options &options = probe.getOptions();
        if (m_argForceReader)
            options.setAsString("scene.force_reader", *m_argForceReader);
        if (m_argSkipContentCheck)
            options.setAsString("scene.skip_content_check", m_argSkipContentCheck->toStdString());

        const auto judge = [&](const QString &candidate) {
            librarycall::attempt([&] {
                if (f3dlib::testSeam().readable) {
                    readable = f3dlib::testSeam().readable(candidate);
                } else {
                    const auto answer = probe.getScene().supports(f3dlib::toFsPath(candidate));
                    readable = f3dlib::isSupported(answer);
                }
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
    });
    if (tested && !readable) {
        clearLoadState();
        LoadRefusal refusal;
        refusal.cause = LoadRefusal::Cause::UnsupportedContent;
        showRefusal(refusal);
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
            if (m_guardRead == GuardRead::Read && !stillAsJudged())
                judgeAgain();
            if (m_guardRead == GuardRead::Waiting) {
                // The engine is made while the guard reads; the verdict resumes this load.
                m_guardWaitGeneration = generation;
                return;
            }
            const bool ok = m_guardRead == GuardRead::Off ? addFirstWay() : addGuardedWay();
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

bool F3DWidget::tryAdd(const char *phrase)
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
        if (tryAdd(step ? "Retry loading STEP with forced reader failed" : "Error loading model"))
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

    if (f3dlib::testSeam().beforeAdd)
        f3dlib::testSeam().beforeAdd(m_loadPath, m_forceReader);
    m_engine->getScene().add(f3dlib::toFsPath(m_loadPath));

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
    setLoadingTextVisible(false);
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
    dropGuardRead();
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

bool F3DWidget::isVolumeFile() const
{
    static const QStringList volumeSuffixes = {
        QStringLiteral("vdb"), QStringLiteral("nrrd"), QStringLiteral("nhdr"), QStringLiteral("nhrd"),
        QStringLiteral("mha"), QStringLiteral("mhd"),  QStringLiteral("dcm"),  QStringLiteral("vti"),
        QStringLiteral("vtr"), QStringLiteral("vts"),
    };
    return volumeSuffixes.contains(lowerSuffix(m_filePath));
}
