// The plugin's figures as the host sees them, all in one run: first frame
// after loadImpl for meshes of 10 k, 100 k and 1 M triangles and a 128^3
// volume next to libf3d alone, the part of it loadImpl takes, the same (and
// 5 M triangles) with the guard off, on and with a remembered verdict, CPU time of an
// idle preview, memory per viewer cycle, the sidebar's node tree fill, and
// one sync of the sidebar with the 3D view.
// Usage: plugin_figures [runs] [figure...]   (needs a display; prints figures,
// asserts nothing). Figures: first-frame, guard, idle, memory, tree, sync; all
// without any.

#include "benchsupport.h"
#include "fixtures.h"
#include "guardclient.h"
#include "guardprotocol.h"
#include "framewatch.h"
#include "host/viewerbase.h"
#include "hostedviewer.h"
#include "pluginhost.h"
#include "sidebarwnd.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QMap>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <algorithm>
#include <cstdlib>
#include <functional>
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
std::optional<PreviewTimes> previewOnce(PluginHost &host, const QString &file, const QStringList &pluginArgs = {})
{
    std::optional<PreviewTimes> times;
    {
        HostedViewer hosted(host, file, pluginArgs);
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

// A file of the memory figure, with what shows it as a volume where it is one.
struct CycleFile
{
    const char *label;
    QString file;
    QStringList pluginArgs;
    OptionTexts options;
};

std::vector<CycleFile> cycleFiles(const QString &folder, const QString &mesh)
{
    const QDir dir(folder);
    std::vector<CycleFile> files = {
        {"10k triangle mesh", mesh, {}, {}},
        {"textured glTF", fixtures::writeTexturedGltf(dir.filePath("textured.gltf")), {}, {}},
        {"animated glTF", fixtures::writeAnimatedGltf(dir.filePath("animated.gltf")), {}, {}},
        {"64^3 volume", fixtures::writeMetaImageVolume(dir.filePath("volume_64.mha"), 64),
         {"--model.volume.enable=1", "--model.coloring=scivis"},
         {{"model.volume.enable", "true"}, {"model.coloring", "scivis"}}},
        {"point cloud", fixtures::writePlyPointCloud(dir.filePath("points.ply")), {}, {}},
    };
    for (const CycleFile &file : files)
        if (file.file.isEmpty())
            return {};
    return files;
}

// What the plugin logs when it deletes the GL objects an engine left alive.
QStringList leftoverLines;
void noteLeftovers(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (message.startsWith(QLatin1String("[SolidPane] Deleted GL objects the engine left:")))
        leftoverLines << message;
}

void memoryPerCycle(PluginHost &host, const std::vector<CycleFile> &files)
{
    constexpr int warmUp = 10;
    constexpr int cycles = 200;
    const QSize size = host.contentParent()->size();
    QStringList labels;
    for (const CycleFile &file : files)
        labels << QLatin1String(file.label);
    // Each cycle takes the next file of the rotation.
    const auto rotating = [&files](const std::function<void(const CycleFile &)> &show) {
        return [&files, show, next = std::size_t(0)]() mutable { show(files[next++ % files.size()]); };
    };

    int shown = 0;
    leftoverLines.clear();
    qInstallMessageHandler(noteLeftovers);
    const double plugin = residentGrowthKiB(
        rotating([&](const CycleFile &f) { shown += previewOnce(host, f.file, f.pluginArgs).has_value(); }),
        warmUp, cycles);
    silenceLog();
    const QStringList leftovers = leftoverLines;
    const double alone = residentGrowthKiB(
        rotating([&](const CycleFile &f) { libraryFirstFrameMs(f.file, size.width(), size.height(), f.options); }),
        warmUp, cycles);
    // A context that stays, as the host's window does while viewers come and go.
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext staying;
    staying.create();
    const double shared = residentGrowthKiB(rotating([&](const CycleFile &f) {
                                                libraryFirstFrameMs(f.file, size.width(), size.height(), f.options,
                                                                    &staying);
                                            }),
                                            warmUp, cycles);

    // What was deleted, and after how many of the viewers.
    QMap<QString, int> deletedCounts;
    for (const QString &line : leftovers)
        ++deletedCounts[line.section(QLatin1Char(':'), 1).remove(QLatin1Char('"')).trimmed()];
    QStringList deleted;
    for (auto it = deletedCounts.cbegin(); it != deletedCounts.cend(); ++it)
        deleted << QStringLiteral("%1 after %2 viewers").arg(it.key()).arg(it.value());
    out() << QString("Resident memory per cycle (%1 cycles after %2 not counted, rotating through %3; %4x%5):\n")
                 .arg(cycles)
                 .arg(warmUp)
                 .arg(labels.join(", "))
                 .arg(size.width())
                 .arg(size.height())
          << QString("  viewer created, loaded, first frame, destroyed: %1 KiB (%2 of %3 shown)\n")
                 .arg(plugin, 0, 'f', 1)
                 .arg(shown)
                 .arg(warmUp + cycles)
          << QString("  libf3d alone, engine on a context of its own: %1 KiB\n").arg(alone, 0, 'f', 1)
          << QString("  libf3d alone, engine on a context sharing with one that stays: %1 KiB\n").arg(shared, 0, 'f', 1)
          << QString("  GL objects the engines left alive, deleted by the plugin: %1\n")
                 .arg(deleted.isEmpty() ? QStringLiteral("none") : deleted.join("; "));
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

// Milliseconds the guard program takes to check and read `file` as the view
// asks for it, once the guard is ready, or -1.
double guardReadMs(const QString &guard, const QString &file)
{
    QProcess process;
    process.setProgram(guard);
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForReadyRead(30000))
        return -1;
    process.readLine(); // ready
    guardprotocol::Request request;
    request.id = 1;
    request.path = QFile::encodeName(file).toStdString();
    request.check = true;
    QElapsedTimer timer;
    timer.start();
    process.write(QByteArray::fromStdString(guardprotocol::encode(request)));
    // Up to the verdict: the guard says first that it took the request, then what its check found.
    std::optional<guardprotocol::Answer> answer;
    while (!answer || answer->kind == guardprotocol::Answer::Kind::Taken
           || answer->kind == guardprotocol::Answer::Kind::Checked) {
        while (!process.canReadLine())
            if (!process.waitForReadyRead(frameTimeoutMs))
                return -1;
        answer = guardprotocol::decodeAnswer(process.readLine().toStdString());
        if (!answer)
            return -1;
    }
    const double ms = timer.nsecsElapsed() / 1e6;
    process.closeWriteChannel();
    process.waitForFinished();
    return ms;
}

void guardedFirstFrames(PluginHost &host, const QString &folder, const std::vector<Sample> &samples, int runs)
{
    out() << "First frame after loadImpl through the plugin file with the guard switched off, on (the file\n"
          << "new to it) and on with the verdict it remembers; the guard's read alone (" << runs
          << " runs each after one not counted, alternating; ratios are medians of the runs' ratios)\n";
    // A second copy of the plugin, with a guard of its own switched off: each
    // copy keeps its guard running as it would in the host.
    const QString unguardedFolder = QDir(folder).filePath(QStringLiteral("unguarded"));
    QDir().mkpath(unguardedFolder);
    QSettings(QDir(unguardedFolder).filePath(QStringLiteral("solidpane.ini")), QSettings::IniFormat)
        .setValue(guardsettings::enabledKey, false);
    PluginHost unguardedHost(QStringLiteral(SOLIDPANE_PLUGIN), unguardedFolder);
    if (!unguardedHost.factory() || !unguardedHost.show()) {
        out() << "  the plugin without its guard could not be shown: " << unguardedHost.error() << "\n";
        return;
    }
    const QString guard = guardsettings::programIn(QFileInfo(host.iniPath()).absolutePath());
    for (const Sample &sample : samples) {
        std::vector<double> off, on, cached, read;
        const auto touch = [&](int i) {
            // A file new to the guard each run: its verdict is not remembered.
            QFile file(sample.file);
            return file.open(QIODevice::ReadWrite)
                && file.setFileTime(QDateTime::currentDateTime().addSecs(-1000 + i), QFileDevice::FileModificationTime);
        };
        bool failed = false;
        for (int i = -1; i < runs && !failed; ++i) {
            const std::optional<PreviewTimes> unguarded = previewOnce(unguardedHost, sample.file);
            failed = !touch(i);
            const std::optional<PreviewTimes> guarded = previewOnce(host, sample.file);
            const std::optional<PreviewTimes> remembered = previewOnce(host, sample.file);
            const double alone = guardReadMs(guard, sample.file);
            failed = failed || !unguarded || !guarded || !remembered || alone < 0;
            if (failed || i < 0)
                continue;
            off.push_back(unguarded->firstFrameMs);
            on.push_back(guarded->firstFrameMs);
            cached.push_back(remembered->firstFrameMs);
            read.push_back(alone);
        }
        if (failed) {
            out() << "  " << sample.label << ": could not be shown\n";
            continue;
        }
        out() << QString("  %1: guard off %2 | on %3 | on, verdict remembered %4 | the guard's read %5\n")
                     .arg(sample.label, describe(summarize(off)), describe(summarize(on)),
                          describe(summarize(cached)), describe(summarize(read)));
        // What the guard adds beyond the time its read takes alone, run by run.
        std::vector<double> added;
        for (std::size_t i = 0; i < on.size(); ++i)
            added.push_back(on[i] - off[i]);
        out() << QString("  %1: ratio %2 on to off, %3 remembered to off; on exceeds off by %4 ms, %5 x the "
                         "guard's read\n")
                     .arg(sample.label)
                     .arg(medianRatio(on, off), 0, 'f', 2)
                     .arg(medianRatio(cached, off), 0, 'f', 2)
                     .arg(summarize(added).median, 0, 'f', 1)
                     .arg(medianRatio(added, read), 0, 'f', 2);
        out().flush();
    }
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QStringList chosen;
    for (int i = 2; i < argc; ++i)
        chosen << QString::fromLocal8Bit(argv[i]);
    silenceLog();
    QTemporaryDir dir;
    PluginHost host(QStringLiteral(SOLIDPANE_PLUGIN), dir.filePath(QStringLiteral("plugin")));
    if (!host.factory()) {
        fprintf(stderr, "plugin_figures: %s\n", qPrintable(host.error()));
        return 1;
    }

    // The sample meshes take a while to write: only for the figures that show them.
    std::vector<Sample> samples;
    const auto samplesWritten = [&] {
        if (samples.empty())
            samples = writeSamples(dir.path());
        if (samples.empty())
            fprintf(stderr, "plugin_figures: could not write the sample files in %s\n", qPrintable(dir.path()));
        return !samples.empty();
    };
    struct Figure
    {
        const char *name;
        std::function<bool()> run;
    };
    const Figure figures[] = {
        {"first-frame", [&] { return samplesWritten() && (firstFrames(host, samples, runs), true); }},
        {"guard",
         [&] {
             if (!samplesWritten())
                 return false;
             // Where the guard's read takes seconds: what the view does after the verdict shows most.
             std::vector<Sample> guarded = samples;
             guarded.push_back({"5M triangles", fixtures::writeBinaryStlGrid(dir.filePath("grid_5M.stl"), 5000000)});
             if (guarded.back().file.isEmpty()) {
                 fprintf(stderr, "plugin_figures: could not write the 5 M triangle mesh in %s\n", qPrintable(dir.path()));
                 return false;
             }
             return guardedFirstFrames(host, dir.path(), guarded, runs), true;
         }},
        {"idle", [&] { return samplesWritten() && (idleCpu(host, samples[1].file), true); }},
        {"memory",
         [&] {
             if (!samplesWritten())
                 return false;
             const std::vector<CycleFile> cycling = cycleFiles(dir.path(), samples[0].file);
             if (cycling.empty())
                 fprintf(stderr, "plugin_figures: could not write the cycle files in %s\n", qPrintable(dir.path()));
             return !cycling.empty() && (memoryPerCycle(host, cycling), true);
         }},
        {"tree", [&] { return sidebarTree(runs), true; }},
        {"sync",
         [&] { return syncSidebarCost(host, fixtures::writeAnimatedGltf(dir.filePath("moving.gltf")), runs), true; }},
    };
    QStringList known;
    for (const Figure &figure : figures)
        known << QLatin1String(figure.name);
    for (const QString &name : chosen) {
        if (!known.contains(name)) {
            fprintf(stderr, "plugin_figures: no figure named %s; the figures are %s\n", qPrintable(name),
                    qPrintable(known.join(QLatin1String(", "))));
            return 2;
        }
    }
    if (!host.show()) {
        fprintf(stderr, "plugin_figures: the host window did not appear (is there a display?)\n");
        return 1;
    }
    for (const Figure &figure : figures)
        if ((chosen.isEmpty() || chosen.contains(QLatin1String(figure.name))) && !figure.run())
            return 1;
    return 0;
}
