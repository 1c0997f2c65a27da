// Where the time of one load goes inside the 3D view: F3DWidget::load (which
// asks the probe engine), showing the widget until its OpenGL context is
// initialised, the deferred load starting, the engine made and the file added,
// until the first frame with content is finished on the GPU; next to libf3d
// alone (offscreen context, engine, add, first render), bare and with the
// plugin's display defaults, in the same run; then the same load in a window
// already on screen, as the host's is for every file after its first (a new
// window also makes its native window and Qt's compositor); then the same load
// through the guard (each run's file new to it), whose verdict the file's add
// waits for.
// Usage: first_frame [runs]   (needs a display; prints figures, asserts nothing)

#include "benchsupport.h"
#include "f3dlib.h"
#include "f3dwidget.h"
#include "framewatch.h"
#include "guardclient.h"
#include "guardfixture.h"
#include "host/viewerbase.h"
#include "scenereader.h"

#include <QApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <memory>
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
// Notes when the library is first asked to add the file.
class TimedReader : public SceneReader
{
public:
    explicit TimedReader(qint64 *firstAddNs) : m_firstAddNs(firstAddNs) {}
    void add(f3d::engine &engine, const QString &loadPath) override
    {
        if (*m_firstAddNs < 0)
            *m_firstAddNs = now();
        SceneReader::add(engine, loadPath);
    }

private:
    qint64 *m_firstAddNs;
};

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

// `shown`: the window the view goes into, already on screen; none: a new one.
std::optional<Phases> widgetRun(const QString &file, bool guarded = false, QWidget *shown = nullptr)
{
    GuardSettings guard;
    guard.enabled = guarded;
    guard.program = QStringLiteral(SOLIDPANE_GUARD);
    guard.timeLimitMs = 60000;
    guardfixture::client().configure(guard);
    if (guarded) {
        // New to the guard: its verdict is not remembered.
        QFile touched(file);
        if (!touched.open(QIODevice::ReadWrite)
            || !touched.setFileTime(QDateTime::currentDateTime().addMSecs(-QDateTime::currentMSecsSinceEpoch() % 100000),
                                    QFileDevice::FileModificationTime))
            return std::nullopt;
        // Started with the first viewer in the host: running before the load.
        QDeadlineTimer ready(10000);
        while (GuardClientTestAccess::processId() == 0 && !ready.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        runEventLoop(200);
    }
    qint64 addingNs = -1;
    auto reader = std::make_shared<TimedReader>(&addingNs);
    std::optional<Phases> phases;
    {
        std::optional<QWidget> window;
        if (!shown) {
            window.emplace();
            window->resize(width, height);
        }
        auto *view = new TimedWidget(shown ? shown : &*window, &guardfixture::client(), reader);
        view->setGeometry(0, 0, width, height);
        qint64 loadedNs = -1;
        QObject::connect(view, &F3DWidget::sigLoaded, view, [&loadedNs] { loadedNs = now(); });
        FrameWatch watch(view);
        const qint64 start = now();
        const bool accepted = view->load(file, {});
        const qint64 loaded = now();
        if (shown)
            view->show();
        else
            window->show();
        if (accepted && watch.waitForContent(120000)) {
            const auto ms = [start](qint64 ns) { return (ns - start) / 1e6; };
            phases = Phases{ms(loaded), ms(view->initializedNs), ms(view->deferredNs), ms(addingNs),
                            ms(loadedNs), ms(watch.contentNs())};
        }
        if (shown)
            delete view;
    }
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
    // The host's window: on screen before the first file, and composed by Qt
    // through OpenGL from its first view on.
    QWidget hostWindow;
    hostWindow.resize(width, height);
    hostWindow.show();
    widgetRun(samples.front().file, false, &hostWindow);
    for (const Sample &sample : samples) {
        widgetRun(sample.file);
        widgetRun(sample.file, false, &hostWindow);
        widgetRun(sample.file, true);
        libraryFirstFrameMs(sample.file, width, height, displayDefaults());
        std::vector<Phases> bare, inShown, guarded;
        std::vector<double> library, libraryDressed;
        for (int i = 0; i < runs; ++i) {
            const std::optional<Phases> phases = widgetRun(sample.file);
            const std::optional<Phases> inShownWindow = widgetRun(sample.file, false, &hostWindow);
            const std::optional<Phases> throughGuard = widgetRun(sample.file, true);
            const double alone = libraryFirstFrameMs(sample.file, width, height);
            if (!phases || !inShownWindow || !throughGuard || alone < 0)
                break;
            bare.push_back(*phases);
            inShown.push_back(*inShownWindow);
            guarded.push_back(*throughGuard);
            library.push_back(alone);
            libraryDressed.push_back(libraryFirstFrameMs(sample.file, width, height, displayDefaults()));
        }
        if (bare.size() < size_t(runs)) {
            out << "  " << sample.label << ": could not be shown\n";
            continue;
        }
        const auto column = [](const std::vector<Phases> &all, double Phases::*phase) {
            std::vector<double> values;
            for (const Phases &one : all)
                values.push_back(one.*phase);
            return values;
        };
        const auto median = [&](const std::vector<Phases> &all, double Phases::*phase) {
            return summarize(column(all, phase)).median;
        };
        const std::vector<double> frame = column(bare, &Phases::firstFrame);
        const std::vector<double> guardedFrame = column(guarded, &Phases::firstFrame);
        const std::vector<double> shownFrame = column(inShown, &Phases::firstFrame);
        for (const auto &[kind, all] : {std::make_pair("", &bare), std::make_pair(" in a window on screen", &inShown),
                                        std::make_pair(" through the guard", &guarded)}) {
            const double whole = median(*all, &Phases::firstFrame);
            out << QString("  %1%2: load returned %3 ms (the probe's share %4 %), context initialised %5 ms, "
                           "deferred load starts %6 ms, %7 %8 ms, file added %9 ms, first frame %10 ms\n")
                       .arg(sample.label, kind)
                       .arg(median(*all, &Phases::load), 0, 'f', 1)
                       .arg(100 * median(*all, &Phases::load) / whole, 0, 'f', 1)
                       .arg(median(*all, &Phases::initialized), 0, 'f', 1)
                       .arg(median(*all, &Phases::deferred), 0, 'f', 1)
                       .arg(all == &guarded ? "engine made, verdict in, add begins" : "engine made")
                       .arg(median(*all, &Phases::adding), 0, 'f', 1)
                       .arg(median(*all, &Phases::loaded), 0, 'f', 1)
                       .arg(whole, 0, 'f', 1);
        }
        out << QString("  %1: F3DWidget first frame %2 | in a window on screen %3 | through the guard %4 | libf3d "
                       "alone %5 | with grid and axis on %6\n")
                   .arg(sample.label, describe(summarize(frame)), describe(summarize(shownFrame)),
                        describe(summarize(guardedFrame)), describe(summarize(library)),
                        describe(summarize(libraryDressed)));
        out << QString("  %1: ratio %2 to libf3d alone, %3 to libf3d with grid and axis on (in a window on screen "
                       "%4); %5 through the guard to without\n")
                   .arg(sample.label)
                   .arg(medianRatio(frame, library), 0, 'f', 2)
                   .arg(medianRatio(frame, libraryDressed), 0, 'f', 2)
                   .arg(medianRatio(shownFrame, libraryDressed), 0, 'f', 2)
                   .arg(medianRatio(guardedFrame, frame), 0, 'f', 2);
        out.flush();
    }
    return 0;
}
