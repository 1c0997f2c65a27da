#include "benchsupport.h"

#include "f3dlib.h"
#include "fixtures.h"

#include <f3d/engine.h>
#include <f3d/log.h>
#include <f3d/options.h>
#include <f3d/scene.h>
#include <f3d/window.h>

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <exception>

namespace benchsupport {

std::vector<Sample> writeSamples(const QString &folder)
{
    const QDir dir(folder);
    std::vector<Sample> samples = {
        {"10k triangles", fixtures::writeBinaryStlGrid(dir.filePath("grid_10k.stl"), 10000)},
        {"100k triangles", fixtures::writeBinaryStlGrid(dir.filePath("grid_100k.stl"), 100000)},
        {"1M triangles", fixtures::writeBinaryStlGrid(dir.filePath("grid_1M.stl"), 1000000)},
        {"128^3 volume", fixtures::writeMetaImageVolume(dir.filePath("volume_128.mha"), 128)},
    };
    for (const Sample &sample : samples)
        if (sample.file.isEmpty())
            return {};
    return samples;
}

Figures summarize(std::vector<double> values)
{
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    return {values.front(), values[values.size() / 2]};
}

double medianRatio(const std::vector<double> &a, const std::vector<double> &b)
{
    std::vector<double> ratios;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        ratios.push_back(a[i] / b[i]);
    return summarize(ratios).median;
}

QString describe(const Figures &figures, const char *unit)
{
    return QStringLiteral("min %1 %3 median %2 %3")
        .arg(figures.min, 0, 'f', 1)
        .arg(figures.median, 0, 'f', 1)
        .arg(QLatin1String(unit));
}

double libraryFirstFrameMs(const QString &file, int width, int height,
                           const std::vector<std::pair<const char *, const char *>> &options,
                           QOpenGLContext *shareWith)
{
    QElapsedTimer clock;
    clock.start();
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    context.setShareContext(shareWith);
    if (!context.create() || !context.makeCurrent(&surface))
        return -1;
    double ms = -1;
    try {
        QOpenGLFramebufferObject framebuffer(width, height, QOpenGLFramebufferObject::CombinedDepthStencil);
        framebuffer.bind();
        f3dlib::ensurePluginsLoaded();
        f3d::engine engine =
            f3d::engine::createExternal([&context](const char *name) { return context.getProcAddress(name); });
        engine.getWindow().setSize(width, height);
        for (const auto &[name, value] : options)
            engine.getOptions().setAsString(name, value);
        engine.getScene().add(f3dlib::toFsPath(file));
        engine.getWindow().render();
        context.functions()->glFinish();
        ms = clock.nsecsElapsed() / 1e6;
    } catch (const std::exception &) {
        ms = -1;
    }
    context.doneCurrent();
    return ms;
}

double libraryProbeMs(const QString &file)
{
    QElapsedTimer clock;
    clock.start();
    try {
        f3dlib::ensurePluginsLoaded();
        f3d::engine probe = f3d::engine::createNone();
        probe.getScene().supports(f3dlib::toFsPath(file));
    } catch (const std::exception &) {
        return -1;
    }
    return clock.nsecsElapsed() / 1e6;
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

long long residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().simplified().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : -1;
}

void runEventLoop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

double residentGrowthKiB(const std::function<void()> &cycle, int warmUp, int cycles)
{
    for (int i = 0; i < warmUp; ++i)
        cycle();
    const long long before = residentBytes();
    for (int i = 0; i < cycles; ++i)
        cycle();
    return (residentBytes() - before) / 1024.0 / qMax(1, cycles);
}

void silenceLog()
{
    f3d::log::setVerboseLevel(f3d::log::VerboseLevel::QUIET, true);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (type != QtDebugMsg && type != QtInfoMsg)
            fprintf(stderr, "%s\n", qPrintable(message));
    });
}

} // namespace benchsupport
