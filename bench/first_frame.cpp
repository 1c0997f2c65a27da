// Where the time of one load goes inside the 3D view: F3DWidget::load (which
// asks the probe engine), showing the widget until its OpenGL context is
// initialised, the deferred load starting, the engine made and the file added,
// until the first frame with content is finished on the GPU; next to libf3d
// alone (offscreen context, engine, add, first render) in the same run.
// Usage: first_frame [runs]   (needs a display; prints figures, asserts nothing)

#include "benchsupport.h"
#include "f3dlib.h"
#include "f3dwidget.h"
#include "framewatch.h"
#include "host/viewerbase.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

using namespace benchsupport;

namespace {

constexpr int width = 640;
constexpr int height = 480;

qint64 now()
{
    return skimo::monotonicNanoseconds();
}

// Notes when its context is initialised and when the deferred load that
// initializeGL schedules is about to run.
class TimedWidget : public F3DWidget
{
public:
    using F3DWidget::F3DWidget;
    qint64 initializedNs = -1;
    qint64 deferredNs = -1;

protected:
    void initializeGL() override
    {
        initializedNs = now();
        // Posted before the widget posts its deferred load, so it runs just before it.
        QTimer::singleShot(0, this, [this] { deferredNs = now(); });
        F3DWidget::initializeGL();
    }
};

// Milliseconds from the call of load to each phase's end.
struct Phases
{
    double load = 0;        // load returned: the file checked and probed
    double initialized = 0; // the widget's context initialised
    double deferred = 0;    // the deferred load starts
    double adding = 0;      // engine made, the file about to be added
    double loaded = 0;      // the file added and the camera set up: sigLoaded
    double firstFrame = 0;  // the first frame with content finished
};

std::optional<Phases> widgetRun(const QString &file)
{
    qint64 addingNs = -1;
    f3dlib::testSeam().beforeAdd = [&addingNs](const QString &, const std::optional<std::string> &) {
        if (addingNs < 0)
            addingNs = now();
    };
    std::optional<Phases> phases;
    {
        QWidget window;
        window.resize(width, height);
        auto *view = new TimedWidget(&window);
        view->setGeometry(0, 0, width, height);
        qint64 loadedNs = -1;
        QObject::connect(view, &F3DWidget::sigLoaded, view, [&loadedNs] { loadedNs = now(); });
        FrameWatch watch(view);
        const qint64 start = now();
        const bool accepted = view->load(file, {});
        const qint64 loaded = now();
        window.show();
        if (accepted && watch.waitForContent(120000)) {
            const auto ms = [start](qint64 ns) { return (ns - start) / 1e6; };
            phases = Phases{ms(loaded), ms(view->initializedNs), ms(view->deferredNs), ms(addingNs),
                            ms(loadedNs), ms(watch.contentNs())};
        }
    }
    f3dlib::testSeam() = f3dlib::TestSeam();
    return phases;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    silenceLog();
    initF3DLogging();
    QTemporaryDir dir;
    const std::vector<Sample> samples = writeSamples(dir.path());
    if (samples.empty()) {
        fprintf(stderr, "first_frame: could not write the sample files in %s\n", qPrintable(dir.path()));
        return 1;
    }
    QTextStream out(stdout);
    out << "One load through F3DWidget, from the call of load (" << runs
        << " runs each after one not counted; medians, each phase's end after the start)\n";
    for (const Sample &sample : samples) {
        widgetRun(sample.file);
        libraryFirstFrameMs(sample.file, width, height);
        std::vector<double> load, initialized, deferred, adding, loaded, frame, library;
        for (int i = 0; i < runs; ++i) {
            const std::optional<Phases> phases = widgetRun(sample.file);
            const double alone = libraryFirstFrameMs(sample.file, width, height);
            if (!phases || alone < 0)
                break;
            load.push_back(phases->load);
            initialized.push_back(phases->initialized);
            deferred.push_back(phases->deferred);
            adding.push_back(phases->adding);
            loaded.push_back(phases->loaded);
            frame.push_back(phases->firstFrame);
            library.push_back(alone);
        }
        if (frame.size() < size_t(runs)) {
            out << "  " << sample.label << ": could not be shown\n";
            continue;
        }
        const double whole = summarize(frame).median;
        out << QString("  %1: load returned %2 ms (the probe's share %3 %), context initialised %4 ms, "
                       "deferred load starts %5 ms, engine made %6 ms, file added %7 ms, first frame %8 ms\n")
                   .arg(sample.label)
                   .arg(summarize(load).median, 0, 'f', 1)
                   .arg(100 * summarize(load).median / whole, 0, 'f', 1)
                   .arg(summarize(initialized).median, 0, 'f', 1)
                   .arg(summarize(deferred).median, 0, 'f', 1)
                   .arg(summarize(adding).median, 0, 'f', 1)
                   .arg(summarize(loaded).median, 0, 'f', 1)
                   .arg(whole, 0, 'f', 1);
        out << QString("  %1: F3DWidget first frame %2 | libf3d alone %3 | ratio %4\n")
                   .arg(sample.label, describe(summarize(frame)), describe(summarize(library)))
                   .arg(medianRatio(frame, library), 0, 'f', 2);
        out.flush();
    }
    return 0;
}
