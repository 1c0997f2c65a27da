// The plugin's figures as the host sees them, all in one run: first frame
// after loadImpl for meshes of 10 k, 100 k and 1 M triangles and a 128^3
// volume next to libf3d alone, the part of it loadImpl takes, CPU time of an
// idle preview, memory per viewer cycle, the sidebar's node tree fill, and
// one sync of the sidebar with the 3D view.
// Usage: plugin_figures [runs] [figure...]   (needs a display; prints figures,
// asserts nothing). Figures: first-frame, idle, memory, tree, sync; all without any.

#include "benchsupport.h"
#include "fixtures.h"
#include "framewatch.h"
#include "host/viewerbase.h"
#include "hostedviewer.h"
#include "pluginhost.h"
#include "sidebarwnd.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

using namespace benchsupport;

namespace {

constexpr int frameTimeoutMs = 120000;

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

// Lets the deletions that a closed viewer posted happen.
void drainEvents()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

struct PreviewTimes
{
    double firstFrameMs = -1;
    double loadImplMs = -1;
};

// One preview from loadImpl to its first finished frame with content.
std::optional<PreviewTimes> previewOnce(PluginHost &host, const QString &file)
{
    std::optional<PreviewTimes> times;
    {
        HostedViewer hosted(host, file);
        if (hosted.loadState() == ViewerBase::LoadSucceeded && hosted.view()) {
            FrameWatch watch(hosted.view());
            if (watch.waitForContent(frameTimeoutMs))
                times = PreviewTimes{(watch.contentNs() - hosted.loadStartNs()) / 1e6, hosted.loadImplNs() / 1e6};
        }
    }
    drainEvents();
    return times;
}

void firstFrames(PluginHost &host, const std::vector<Sample> &samples, int runs)
{
    out() << "First frame after loadImpl, through the plugin file, against libf3d alone on the same file\n"
          << "(" << runs << " runs each after one not counted, alternating; ratios are medians of the runs' ratios)\n";
    const QSize size = host.contentParent()->size();
    for (const Sample &sample : samples) {
        std::vector<double> plugin, library, libraryDressed, loadImpl, probe;
        // One run of each first, not counted: files and shaders are then in the caches for both.
        previewOnce(host, sample.file);
        libraryFirstFrameMs(sample.file, size.width(), size.height(), displayDefaults());
        bool failed = false;
        for (int i = 0; i < runs && !failed; ++i) {
            const std::optional<PreviewTimes> times = previewOnce(host, sample.file);
            const double alone = libraryFirstFrameMs(sample.file, size.width(), size.height());
            failed = !times || alone < 0;
            if (failed)
                break;
            plugin.push_back(times->firstFrameMs);
            loadImpl.push_back(times->loadImplMs);
            library.push_back(alone);
            libraryDressed.push_back(
                libraryFirstFrameMs(sample.file, size.width(), size.height(), displayDefaults()));
            probe.push_back(libraryProbeMs(sample.file));
        }
        if (failed) {
            out() << "  " << sample.label << ": could not be shown\n";
            continue;
        }
        const Figures p = summarize(plugin), l = summarize(library), d = summarize(libraryDressed),
                      li = summarize(loadImpl), pr = summarize(probe);
        out() << QString("  %1: plugin %2 | libf3d alone %3 | libf3d with grid and axis on, as the plugin starts, %4\n")
                     .arg(sample.label, describe(p), describe(l), describe(d));
        out() << QString("  %1: ratio %2 to libf3d alone, %3 to libf3d with grid and axis on\n")
                     .arg(sample.label)
                     .arg(medianRatio(plugin, library), 0, 'f', 2)
                     .arg(medianRatio(plugin, libraryDressed), 0, 'f', 2);
        out() << QString("  %1: loadImpl %2 (%3 % of the plugin's first frame; it runs the probe), "
                         "libf3d's readability test alone %4\n")
                     .arg(sample.label, describe(li))
                     .arg(100 * li.median / p.median, 0, 'f', 1)
                     .arg(describe(pr));
        out().flush();
    }
}

void idleCpu(PluginHost &host, const QString &file)
{
    constexpr int idleMs = 5000;
    HostedViewer hosted(host, file);
    if (hosted.loadState() != ViewerBase::LoadSucceeded || !hosted.view()) {
        out() << "Idle preview: could not be shown\n";
        return;
    }
    FrameWatch watch(hosted.view());
    watch.waitForContent(frameTimeoutMs);
    // Until the frames that follow the load have stopped.
    for (int before = -1; before != watch.frames();) {
        before = watch.frames();
        runEventLoop(500);
    }
    const int framesBefore = watch.frames();
    const double cpuBefore = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    runEventLoop(idleMs);
    const double cpu = cpuSeconds() - cpuBefore;
    out() << QString("Idle preview over %1 s: CPU %2 ms (%3 % of one core), %4 frames painted\n")
                 .arg(wall.elapsed() / 1000.0, 0, 'f', 1)
                 .arg(cpu * 1000, 0, 'f', 1)
                 .arg(100 * cpu / (wall.elapsed() / 1000.0), 0, 'f', 2)
                 .arg(watch.frames() - framesBefore);
    out().flush();
}

void memoryPerCycle(PluginHost &host, const Sample &sample)
{
    const QString &file = sample.file;
    constexpr int warmUp = 5;
    constexpr int cycles = 40;
    const QSize size = host.contentParent()->size();
    int shown = 0;
    const double plugin = residentGrowthKiB([&] { shown += previewOnce(host, file).has_value(); }, warmUp, cycles);
    const double alone =
        residentGrowthKiB([&] { libraryFirstFrameMs(file, size.width(), size.height()); }, warmUp, cycles);
    // A context that stays, as the host's window does while viewers come and go.
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext staying;
    staying.create();
    const double shared = residentGrowthKiB(
        [&] { libraryFirstFrameMs(file, size.width(), size.height(), {}, &staying); }, warmUp, cycles);
    out() << QString("Resident memory per cycle (%1 cycles after %2 not counted, %3, %4x%5):\n")
                 .arg(cycles)
                 .arg(warmUp)
                 .arg(QLatin1String(sample.label))
                 .arg(size.width())
                 .arg(size.height())
          << QString("  viewer created, loaded, first frame, destroyed: %1 KiB (%2 of %3 shown)\n")
                 .arg(plugin, 0, 'f', 1)
                 .arg(shown)
                 .arg(warmUp + cycles)
          << QString("  libf3d alone, engine on a context of its own: %1 KiB\n").arg(alone, 0, 'f', 1)
          << QString("  libf3d alone, engine on a context sharing with one that stays: %1 KiB\n").arg(shared, 0, 'f', 1);
    out().flush();
}

// An assembly of `count` nodes: one root, 19 groups, the parts spread over them.
QList<SidebarWnd::SceneNodeItem> assembly(int count, const QString &partName)
{
    constexpr int groups = 19;
    QList<SidebarWnd::SceneNodeItem> items;
    items.append({0, -1, QStringLiteral("Assembly"), true, false});
    for (int g = 1; g <= groups; ++g)
        items.append({g, 0, QStringLiteral("Group %1").arg(g), true, g % 3 == 0});
    for (int id = groups + 1; id < count; ++id)
        items.append({id, 1 + id % groups, QStringLiteral("%1 %2").arg(partName).arg(id), id % 7 != 0, false});
    return items;
}

void sidebarTree(int runs)
{
    constexpr int nodes = 2000;
    const QList<SidebarWnd::SceneNodeItem> first = assembly(nodes, QStringLiteral("Part"));
    QList<SidebarWnd::SceneNodeItem> oneToggled = first;
    oneToggled[nodes / 2].visible = !oneToggled[nodes / 2].visible;
    QList<SidebarWnd::SceneNodeItem> allToggled = oneToggled;
    for (SidebarWnd::SceneNodeItem &item : allToggled)
        item.visible = !item.visible;
    const QList<SidebarWnd::SceneNodeItem> other = assembly(nodes, QStringLiteral("Piece"));
    struct Step
    {
        const char *label;
        const QList<SidebarWnd::SceneNodeItem> &items;
        std::vector<double> call;
        std::vector<double> painted;
    };
    // In this order on one sidebar: each step starts from the tree the one before left.
    Step steps[] = {
        {"into an empty tree", first, {}, {}},
        {"same tree, one check state changed", oneToggled, {}, {}},
        {"same tree, that check state changed back", first, {}, {}},
        {"same tree, every check state changed", allToggled, {}, {}},
        {"another tree of the same size", other, {}, {}},
    };
    for (int i = 0; i < runs; ++i) {
        QWidget window;
        auto *sidebar = new SidebarWnd(&window);
        window.resize(320, 900);
        sidebar->resize(window.size());
        window.show();
        runEventLoop(100);
        for (Step &step : steps) {
            QElapsedTimer clock;
            clock.start();
            sidebar->setSceneHierarchy(step.items);
            step.call.push_back(clock.nsecsElapsed() / 1e6);
            // The tree lays its rows out when it is next painted.
            QCoreApplication::processEvents();
            window.repaint();
            step.painted.push_back(clock.nsecsElapsed() / 1e6);
        }
    }
    out() << QString("SidebarWnd::setSceneHierarchy with %1 nodes (%2 runs): the call | the call and the repaint "
                     "that shows it\n")
                 .arg(nodes)
                 .arg(runs);
    for (const Step &step : steps)
        out() << QString("  %1: %2 | %3\n")
                     .arg(QLatin1String(step.label), describe(summarize(step.call)), describe(summarize(step.painted)));
    out().flush();
}

// When the viewer's syncSidebar began: it writes its log line first.
qint64 syncStartNs = -1;
int syncCount = 0;
void noteSyncStart(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (message.startsWith(QLatin1String("[SolidPane] syncSidebar"))) {
        syncStartNs = skimo::monotonicNanoseconds();
        ++syncCount;
    }
}

// SolidPane::syncSidebar reads the 3D view into the sidebar. The play key on an
// animated model pauses or resumes it, which asks for exactly one sync: timed
// from the sync's log line to the return of the key press, and the press whole.
void syncSidebarCost(PluginHost &host, const QString &animated, int runs)
{
    HostedViewer hosted(host, animated);
    QOpenGLWidget *view = hosted.view();
    FrameWatch frames(view);
    if (hosted.loadState() != ViewerBase::LoadSucceeded || !view || !frames.waitForContent(frameTimeoutMs)) {
        out() << "SolidPane::syncSidebar: the animated model could not be shown\n";
        return;
    }
    runEventLoop(300);
    std::vector<double> sync, press;
    bool once = true;
    qInstallMessageHandler(noteSyncStart);
    for (int i = 0; i < 2 * runs; ++i) {
        syncCount = 0;
        const qint64 start = skimo::monotonicNanoseconds();
        QTest::keyClick(view, Qt::Key_K);
        const qint64 end = skimo::monotonicNanoseconds();
        once = once && syncCount == 1;
        sync.push_back((end - syncStartNs) / 1e6);
        press.push_back((end - start) / 1e6);
        runEventLoop(100);
    }
    silenceLog();
    if (!once) {
        out() << "SolidPane::syncSidebar: the play key did not ask for exactly one sync; not timed\n";
        return;
    }
    out() << QString("SolidPane::syncSidebar on an animated model (%1 pauses and resumes by key): %2; "
                     "the whole key press %3\n")
                 .arg(2 * runs)
                 .arg(describe(summarize(sync)), describe(summarize(press)));
    out().flush();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const QStringList known{"first-frame", "idle", "memory", "tree", "sync"};
    QStringList chosen;
    for (int i = 2; i < argc; ++i)
        chosen << QString::fromLocal8Bit(argv[i]);
    for (const QString &name : chosen) {
        if (!known.contains(name)) {
            fprintf(stderr, "plugin_figures: no figure named %s; the figures are %s\n", qPrintable(name),
                    qPrintable(known.join(QLatin1String(", "))));
            return 2;
        }
    }
    const auto wanted = [&chosen](const char *name) { return chosen.isEmpty() || chosen.contains(name); };
    silenceLog();
    QTemporaryDir dir;
    PluginHost host(QStringLiteral(SOLIDPANE_PLUGIN), dir.filePath(QStringLiteral("plugin")));
    if (!host.factory()) {
        fprintf(stderr, "plugin_figures: %s\n", qPrintable(host.error()));
        return 1;
    }
    if (!host.show()) {
        fprintf(stderr, "plugin_figures: the host window did not appear (is there a display?)\n");
        return 1;
    }

    // The meshes take a while to write: only for the figures that show them.
    std::vector<Sample> samples;
    if (wanted("first-frame") || wanted("idle") || wanted("memory")) {
        samples = writeSamples(dir.path());
        if (samples.empty()) {
            fprintf(stderr, "plugin_figures: could not write the sample files in %s\n", qPrintable(dir.path()));
            return 1;
        }
    }

    if (wanted("first-frame"))
        firstFrames(host, samples, runs);
    if (wanted("idle"))
        idleCpu(host, samples[1].file);
    if (wanted("memory"))
        memoryPerCycle(host, samples[0]);
    if (wanted("tree"))
        sidebarTree(runs);
    if (wanted("sync"))
        syncSidebarCost(host, fixtures::writeAnimatedGltf(dir.filePath("moving.gltf")), runs);
    return 0;
}
