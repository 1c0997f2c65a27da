// Time from opening a file to its first finished frame: through the 3D view
// (probe, engine on the widget's context, add, first paint) next to libf3d
// alone (offscreen context, engine, add, first render), in the same process.
// Usage: first_frame [runs]   (needs a display; prints figures, asserts nothing)

#include "f3dlib.h"
#include "f3dwidget.h"
#include "fixtures.h"

#include <f3d/engine.h>
#include <f3d/window.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int width = 640;
constexpr int height = 480;

// Notes the moment the first frame after the load has finished on the GPU.
class TimedWidget : public F3DWidget
{
public:
    using F3DWidget::F3DWidget;
    bool loaded = false;
    qint64 firstFrameNs = -1;
    QElapsedTimer *clock = nullptr;

protected:
    void paintGL() override
    {
        F3DWidget::paintGL();
        if (loaded && firstFrameNs < 0) {
            context()->functions()->glFinish();
            firstFrameNs = clock->nsecsElapsed();
        }
    }
};

double widgetRun(const QString &file)
{
    QElapsedTimer clock;
    QWidget window;
    window.resize(width, height);
    auto *view = new TimedWidget(&window);
    view->setGeometry(0, 0, width, height);
    view->clock = &clock;
    QObject::connect(view, &F3DWidget::sigLoaded, view, [view] { view->loaded = true; });
    clock.start();
    if (!view->load(file, {}))
        return -1;
    window.show();
    while (view->firstFrameNs < 0 && clock.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    return view->firstFrameNs / 1e6;
}

double libraryRun(const QString &file)
{
    QElapsedTimer clock;
    clock.start();
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    if (!context.create() || !context.makeCurrent(&surface))
        return -1;
    double ms = -1;
    {
        QOpenGLFramebufferObject framebuffer(width, height, QOpenGLFramebufferObject::CombinedDepthStencil);
        framebuffer.bind();
        f3dlib::ensurePluginsLoaded();
        f3d::engine engine =
            f3d::engine::createExternal([&context](const char *name) { return context.getProcAddress(name); });
        engine.getWindow().setSize(width, height);
        engine.getScene().add(f3dlib::toFsPath(file));
        engine.getWindow().render();
        context.functions()->glFinish();
        ms = clock.nsecsElapsed() / 1e6;
    }
    context.doneCurrent();
    return ms;
}

struct Figures
{
    double min = 0;
    double median = 0;
};

Figures summarize(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return {values.front(), values[values.size() / 2]};
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    initF3DLogging();
    QTemporaryDir dir;
    QTextStream out(stdout);

    struct Mesh
    {
        const char *label;
        int triangles;
    };
    for (const Mesh &mesh : {Mesh{"10k", 10000}, Mesh{"1M", 1000000}}) {
        const QString file = fixtures::writeBinaryStlGrid(dir.filePath(QString("grid_%1.stl").arg(mesh.label)),
                                                          mesh.triangles);
        std::vector<double> widget, library;
        // Alternate the two, so caches and clocks treat them alike.
        for (int i = 0; i < runs; ++i) {
            widget.push_back(widgetRun(file));
            library.push_back(libraryRun(file));
        }
        const Figures w = summarize(widget), l = summarize(library);
        out << QString("%1 triangles, %2 runs: F3DWidget min %3 ms median %4 ms | libf3d alone min %5 ms median %6 ms\n")
                   .arg(mesh.label).arg(runs)
                   .arg(w.min, 0, 'f', 1).arg(w.median, 0, 'f', 1)
                   .arg(l.min, 0, 'f', 1).arg(l.median, 0, 'f', 1);
        out << QString("ratio %1: %2\n").arg(mesh.label).arg(w.median / l.median, 0, 'f', 3);
        out.flush();
    }
    return 0;
}
