// A 3D view in a visible window, for the tests that need a loaded engine, and
// the tests' way to the engine's camera and the animation clock.
#pragma once

#include "f3dwidget.h"

#include <f3d/camera.h>
#include <f3d/engine.h>
#include <f3d/window.h>

#include <QSignalSpy>
#include <QTest>
#include <QVariantAnimation>
#include <QVector3D>
#include <QWidget>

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
    static bool judged(const F3DWidget &view) { return view.m_guardRead != F3DWidget::GuardRead::Waiting; }
    // The nodes' visibility as recorded when the file was first added.
    static QHash<int, bool> &firstLoadVisibility(F3DWidget &view) { return view.m_nodeVisibility; }
    static void setLoadPending(F3DWidget &view, bool pending) { view.m_loadPending = pending; }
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

// A loaded view in a shown top-level window.
class LoadedView
{
public:
    explicit LoadedView(QSize size = QSize(480, 360)) : view(new F3DWidget(&frame))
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

    QWidget frame;
    F3DWidget *view;
};

// Counts scene adds, and makes the next `failures` of them fail as a reader would.
struct AddCounter
{
    int adds = 0;
    int failures = 0;
    AddCounter()
    {
        f3dlib::testSeam().beforeAdd = [this](const QString &, const std::optional<std::string> &) {
            ++adds;
            if (failures > 0) {
                --failures;
                throw std::runtime_error("refused by the test");
            }
        };
    }
    ~AddCounter() { f3dlib::testSeam() = f3dlib::TestSeam(); }
    AddCounter(const AddCounter &) = delete;
    AddCounter &operator=(const AddCounter &) = delete;
};

#include "testlog.h"
