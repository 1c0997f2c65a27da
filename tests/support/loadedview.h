// A 3D view in a visible window, for the tests that need a loaded engine, and
// the tests' way to the engine's camera and the animation clock.
#pragma once

#include "f3dwidget.h"
#include "guardedload.h"
#include "gltracker.h"
#include "guardfixture.h"
#include "scenereader.h"

#include <f3d/camera.h>
#include <f3d/engine.h>
#include <f3d/window.h>

#include <QSignalSpy>
#include <QTest>
#include <QVariantAnimation>
#include <QVector3D>
#include <QWidget>

#include <f3d/options.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "f3dlib.h"

class F3DWidgetTestAccess
{
public:
    static f3d::camera &camera(F3DWidget &view) { return view.m_engine->getWindow().getCamera(); }
    static QVector3D position(F3DWidget &view) { return toQt(camera(view).getPosition()); }
    static QVector3D focalPoint(F3DWidget &view) { return toQt(camera(view).getFocalPoint()); }
    static QVector3D viewUp(F3DWidget &view)
    {
        const f3d::vector3_t up = camera(view).getViewUp();
        return QVector3D(float(up[0]), float(up[1]), float(up[2]));
    }
    // Places the camera with the Y axis up (`position` must not lie straight above the focal point).
    static void placeCamera(F3DWidget &view, const QVector3D &position, const QVector3D &focalPoint)
    {
        camera(view)
            .setPosition({position.x(), position.y(), position.z()})
            .setFocalPoint({focalPoint.x(), focalPoint.y(), focalPoint.z()})
            .setViewUp({0, 1, 0});
    }
    // One animation tick as if `elapsedMs` had passed since the previous one.
    static void tick(F3DWidget &view, qint64 elapsedMs) { view.advanceAnimation(elapsedMs); }
    static bool loadPending(const F3DWidget &view) { return view.m_loadPending; }
    static bool hasEngine(const F3DWidget &view) { return bool(view.m_engine); }
    // Whether the guard's verdict on the accepted file has come.
    static bool judged(const F3DWidget &view) { return view.m_guarded->state() != GuardedLoad::State::Waiting; }
    // The GL objects of `kind` the view's engine has made and not deleted.
    static int glObjectsAlive(const F3DWidget &view, gltracker::Kind kind)
    {
        return view.m_glObjects ? view.m_glObjects->alive().count(kind) : 0;
    }
    // The nodes' visibility as recorded when the file was first added.
    static QHash<int, bool> &firstLoadVisibility(F3DWidget &view) { return view.m_nodeVisibility; }
    static QList<QVariantAnimation *> cameraMoves(F3DWidget &view)
    {
        QList<QVariantAnimation *> running;
        for (QVariantAnimation *animation : view.findChildren<QVariantAnimation *>())
            if (animation->state() == QAbstractAnimation::Running)
                running << animation;
        return running;
    }

private:
    static QVector3D toQt(const f3d::point3_t &p) { return QVector3D(float(p[0]), float(p[1]), float(p[2])); }
};

// Reads through the library and counts the adds; it can make the next
// `failures` adds fail as a reader would, stand for a library whose check
// answers otherwise, and run `duringAdd` inside each add (while a load or a
// reload is under way), before the library reads.
class TestReader : public SceneReader
{
public:
    int adds = 0;
    int failures = 0;
    std::function<bool(const QString &loadPath)> supportsPath;
    // Gets the load path and the reader the add forces (none: the library chooses).
    std::function<void(const QString &loadPath, const std::optional<std::string> &forcedReader)> duringAdd;

    bool supports(const QString &loadPath, const CheckOptions &options) override
    {
        return supportsPath ? supportsPath(loadPath) : SceneReader::supports(loadPath, options);
    }
    void add(f3d::engine &engine, const QString &loadPath) override
    {
        ++adds;
        if (failures > 0) {
            --failures;
            throw std::runtime_error("refused by the test");
        }
        if (duringAdd) {
            const f3d::options &options = engine.getOptions();
            std::optional<std::string> forced;
            if (options.hasValue("scene.force_reader"))
                forced = options.getAsString("scene.force_reader");
            // A copy: the function may replace itself.
            const auto during = duringAdd;
            during(loadPath, forced);
        }
        SceneReader::add(engine, loadPath);
    }
};

// A loaded view in a shown top-level window, reading through a TestReader and
// judged by the tests' guard client.
class LoadedView
{
public:
    explicit LoadedView(QSize size = QSize(480, 360))
        : reads(std::make_shared<TestReader>()), view(new F3DWidget(&frame, &guardfixture::client(), reads))
    {
        frame.resize(size);
        view->setGeometry(QRect(QPoint(0, 0), size));
    }

    // Loads `path` (with plugin arguments) and waits for the scene to be shown.
    bool open(const QString &path, const QStringList &args = {})
    {
        QSignalSpy loaded(view, &F3DWidget::sigLoaded);
        if (!view->load(path, args))
            return false;
        frame.show();
        return loaded.wait(30000);
    }

    // Waits until no frame has been painted for a while.
    void settle()
    {
        QSignalSpy frames(view, &QOpenGLWidget::frameSwapped);
        while (frames.wait(400))
            frames.clear();
    }

    // The reader, its count of adds from here on.
    TestReader &countAdds()
    {
        reads->adds = 0;
        return *reads;
    }

    std::shared_ptr<TestReader> reads;
    QWidget frame;
    F3DWidget *view;
};

#include "testlog.h"
