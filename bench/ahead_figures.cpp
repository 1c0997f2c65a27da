// What judging ahead costs the file on screen, through the plugin file as the
// host loads it: a mesh of 1 M triangles shown while the viewer is told that a
// step goes next to one of 5 M (or --next N triangles). Per run: the shown file's first frame, the
// host's CPU time up to it and over the whole window, the guards' CPU time
// over the window (and the part of it at idle priority), the peak of the
// resident memory of the host and its guards together, and then the step to
// the next mesh (its first frame: quicker when its verdict was found ahead).
// Usage: ahead_figures [--plugin-file FILE] [--runs N] [--window MS] [--next N]
//   --plugin-file  another build's plugin file (its guard beside it), to measure
//                  that build the same way
// Needs a display; prints figures, asserts nothing.

#include "benchsupport.h"
#include "fixtures.h"
#include "framewatch.h"
#include "host/viewerbase.h"
#include "hostedviewer.h"
#include "pluginhost.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <QTextStream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <vector>

using namespace benchsupport;

namespace {

constexpr int frameTimeoutMs = 120000;
constexpr int sampleSpacingMs = 10;
constexpr int schedIdle = 5; // SCHED_IDLE in <sched.h>

// One look at a process in /proc: CPU seconds so far, resident bytes, whether at idle priority.
struct ProcessLook
{
    double cpuSeconds = 0;
    qint64 residentBytes = 0;
    bool idle = false;
};

std::optional<ProcessLook> look(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    QFile statm(QStringLiteral("/proc/%1/statm").arg(pid));
    if (!stat.open(QIODevice::ReadOnly) || !statm.open(QIODevice::ReadOnly))
        return std::nullopt;
    // After the name in parentheses: state is field 3, utime 14, stime 15, policy 41.
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    const QList<QByteArray> pages = statm.readAll().split(' ');
    if (fields.size() <= 38 || pages.size() < 2)
        return std::nullopt;
    const double tick = double(sysconf(_SC_CLK_TCK));
    ProcessLook seen;
    seen.cpuSeconds = (fields[11].toDouble() + fields[12].toDouble()) / tick;
    seen.residentBytes = pages[1].toLongLong() * sysconf(_SC_PAGESIZE);
    seen.idle = fields[38].toInt() == schedIdle;
    return seen;
}

// The processes this process started and that still run: the guards (the
// plugin starts no other).
QList<qint64> children()
{
    QList<qint64> found;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile list(tasks.filePath(task + QStringLiteral("/children")));
        if (!list.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &pid : list.readAll().split(' '))
            if (!pid.trimmed().isEmpty())
                found << pid.trimmed().toLongLong();
    }
    return found;
}

// CPU seconds of the calling thread, to take the sampling's own cost out of the host's.
double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Host and guards, sampled every few milliseconds while the event loop runs.
class Sampler
{
public:
    Sampler()
    {
        for (const qint64 pid : children())
            if (const std::optional<ProcessLook> seen = look(pid))
                m_guards.insert(pid, Guard{seen->cpuSeconds, seen->cpuSeconds, 0});
    }
    void sample()
    {
        const double before = threadCpuSeconds();
        qint64 resident = residentBytes();
        for (const qint64 pid : children()) {
            const std::optional<ProcessLook> seen = look(pid);
            if (!seen)
                continue;
            // One born meanwhile counts from nothing.
            Guard &guard = *m_guards.insert(pid, m_guards.value(pid, Guard{0, 0, 0}));
            if (seen->idle)
                guard.idleSeconds += seen->cpuSeconds - guard.last;
            guard.last = seen->cpuSeconds;
            resident += seen->residentBytes;
        }
        m_peakBytes = std::max(m_peakBytes, resident);
        m_ownSeconds += threadCpuSeconds() - before;
    }
    // Runs the event loop until `deadline`, sampling.
    void runUntil(const QElapsedTimer &clock, qint64 deadlineMs)
    {
        while (clock.elapsed() < deadlineMs) {
            runEventLoop(sampleSpacingMs);
            sample();
        }
    }
    double guardSeconds() const
    {
        double total = 0;
        for (const Guard &guard : m_guards)
            total += guard.last - guard.first;
        return total;
    }
    double idleSeconds() const
    {
        double total = 0;
        for (const Guard &guard : m_guards)
            total += guard.idleSeconds;
        return total;
    }
    double peakMiB() const { return double(m_peakBytes) / (1 << 20); }
    // What the sampling took of the host's CPU time.
    double ownSeconds() const { return m_ownSeconds; }

private:
    struct Guard
    {
        double first = 0;
        double last = 0;
        double idleSeconds = 0;
    };
    QHash<qint64, Guard> m_guards;
    qint64 m_peakBytes = 0;
    double m_ownSeconds = 0;
};

// Times in milliseconds, CPU times too.
struct Run
{
    double firstFrameMs = -1;
    double hostCpuToFrame = 0;
    double hostCpu = 0;
    double guardCpu = 0;
    double guardIdleCpu = 0;
    double peakMiB = 0;
    double stepMs = -1;
};

// A file the guard has not judged: its change time moves, and with it the
// identity a verdict is remembered by.
bool makeNewToTheGuard(const QString &file)
{
    const QByteArray name = QFile::encodeName(file);
    return ::utimensat(AT_FDCWD, name.constData(), nullptr, 0) == 0;
}

// The first frame of `file` in a viewer of `host`, in milliseconds from the load start; -1 when not shown.
double firstFrameMs(HostedViewer &hosted)
{
    if (hosted.loadState() != ViewerBase::LoadSucceeded || !hosted.view())
        return -1;
    FrameWatch watch(hosted.view());
    return watch.waitForContent(frameTimeoutMs) ? (watch.contentNs() - hosted.loadStartNs()) / 1e6 : -1;
}

void drainEvents()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

std::optional<Run> runOnce(PluginHost &host, const QString &shown, const QString &next, int windowMs)
{
    if (!makeNewToTheGuard(shown) || !makeNewToTheGuard(next))
        return std::nullopt;
    Run run;
    Sampler sampler;
    const double cpuBefore = cpuSeconds();
    QElapsedTimer clock;
    clock.start();
    {
        HostedViewer hosted(host, shown, {}, {next});
        run.firstFrameMs = firstFrameMs(hosted);
        if (run.firstFrameMs < 0)
            return std::nullopt;
        run.hostCpuToFrame = (cpuSeconds() - cpuBefore) * 1000;
        sampler.sample();
        sampler.runUntil(clock, windowMs);
        run.hostCpu = (cpuSeconds() - cpuBefore - sampler.ownSeconds()) * 1000;
    }
    drainEvents();
    run.guardCpu = sampler.guardSeconds() * 1000;
    run.guardIdleCpu = sampler.idleSeconds() * 1000;
    run.peakMiB = sampler.peakMiB();
    {
        HostedViewer stepped(host, next);
        run.stepMs = firstFrameMs(stepped);
    }
    drainEvents();
    return run;
}

template <typename Field>
QString column(const std::vector<Run> &runs, Field field, const char *unit)
{
    std::vector<double> values;
    for (const Run &run : runs)
        values.push_back(run.*field);
    return describe(summarize(values), unit);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"plugin-file", "The plugin file to measure (its guard beside it).", "file", SOLIDPANE_PLUGIN});
    parser.addOption({"runs", "How many runs.", "n", "3"});
    parser.addOption({"window", "Milliseconds from the load start that each run watches.", "ms", "8000"});
    parser.addOption({"next", "Triangles of the mesh a step goes to next.", "n", "5000000"});
    parser.process(app);
    const int runs = std::max(1, parser.value("runs").toInt());
    const int windowMs = std::max(1000, parser.value("window").toInt());
    silenceLog();

    QTemporaryDir dir;
    QTextStream out(stdout);
    const QString shown = fixtures::writeBinaryStlGrid(dir.filePath("shown-1m.stl"), 1000000);
    const int nextTriangles = std::max(1, parser.value("next").toInt());
    const QString nextLabel = QString("%1 M").arg(nextTriangles / 1e6);
    const QString next = fixtures::writeBinaryStlGrid(dir.filePath("next.stl"), nextTriangles);
    if (shown.isEmpty() || next.isEmpty()) {
        fprintf(stderr, "ahead_figures: could not write the meshes in %s\n", qPrintable(dir.path()));
        return 1;
    }
    PluginHost host(parser.value("plugin-file"), dir.filePath(QStringLiteral("plugin")));
    if (!host.factory()) {
        fprintf(stderr, "ahead_figures: %s\n", qPrintable(host.error()));
        return 1;
    }
    if (!host.show()) {
        fprintf(stderr, "ahead_figures: the host window did not appear (is there a display?)\n");
        return 1;
    }
    // The guard the first viewer starts, and the library's first use, are not the figure's.
    {
        HostedViewer warm(host, shown);
        firstFrameMs(warm);
    }
    drainEvents();

    std::vector<Run> done;
    for (int i = 0; i < runs; ++i) {
        const std::optional<Run> run = runOnce(host, shown, next, windowMs);
        if (!run) {
            fprintf(stderr, "ahead_figures: run %d could not show the meshes\n", i + 1);
            return 1;
        }
        out << QString("  run %1: first frame %2 ms, host CPU %3 ms to it and %4 ms in all, guards %5 ms (%6 ms at "
                       "idle priority), peak %7 MiB, step to the next %8 ms\n")
                   .arg(i + 1)
                   .arg(run->firstFrameMs, 0, 'f', 1)
                   .arg(run->hostCpuToFrame, 0, 'f', 0)
                   .arg(run->hostCpu, 0, 'f', 0)
                   .arg(run->guardCpu, 0, 'f', 0)
                   .arg(run->guardIdleCpu, 0, 'f', 0)
                   .arg(run->peakMiB, 0, 'f', 0)
                   .arg(run->stepMs, 0, 'f', 1);
        out.flush();
        done.push_back(*run);
    }
    out << QString("1 M shown, %11 next (%1, %2 runs of %3 ms):\n  first frame %4\n  host CPU to it %5\n"
                   "  host CPU %6\n  guards' CPU %7, at idle priority %8\n  peak host and guards %9\n"
                   "  step to the %11 %10\n")
               .arg(QFileInfo(parser.value("plugin-file")).absoluteFilePath())
               .arg(runs)
               .arg(windowMs)
               .arg(column(done, &Run::firstFrameMs, "ms"), column(done, &Run::hostCpuToFrame, "ms"),
                    column(done, &Run::hostCpu, "ms"), column(done, &Run::guardCpu, "ms"),
                    column(done, &Run::guardIdleCpu, "ms"), column(done, &Run::peakMiB, "MiB"),
                    column(done, &Run::stepMs, "ms"), nextLabel);
    return 0;
}
