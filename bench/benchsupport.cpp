#include "benchsupport.h"

#include "f3dlib.h"
#include "fixtures.h"

#include <f3d/engine.h>
#include <f3d/log.h>
#include <f3d/options.h>
#include <f3d/scene.h>
#include <f3d/window.h>

#include <QDataStream>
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
#include <cmath>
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

QString writeGlbGrid(const QString &path, int triangles)
{
    const int n = qMax(1, int(std::ceil(std::sqrt(triangles / 2.0))));
    const int side = n + 1;
    QByteArray bin;
    QDataStream out(&bin, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.setFloatingPointPrecision(QDataStream::SinglePrecision);
    for (int i = 0; i < side; ++i)
        for (int j = 0; j < side; ++j)
            out << float(i) / n << float(j) / n << 0.05f * std::sin(6.f * i / n) * std::cos(6.f * j / n);
    const qint64 positionBytes = bin.size();
    const auto vertex = [side](int i, int j) { return quint32(i * side + j); };
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            out << vertex(i, j) << vertex(i + 1, j) << vertex(i + 1, j + 1) << vertex(i, j) << vertex(i + 1, j + 1)
                << vertex(i, j + 1);
    const qint64 indexCount = qint64(6) * n * n;
    QByteArray json = QStringLiteral(
                          R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}],)"
                          R"("meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1}]}],)"
                          R"("buffers":[{"byteLength":%1}],)"
                          R"("bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":%2,"target":34962},)"
                          R"({"buffer":0,"byteOffset":%2,"byteLength":%3,"target":34963}],)"
                          R"("accessors":[{"bufferView":0,"componentType":5126,"count":%4,"type":"VEC3",)"
                          R"("min":[0,0,-0.05],"max":[1,1,0.05]},)"
                          R"({"bufferView":1,"componentType":5125,"count":%5,"type":"SCALAR"}]})")
                          .arg(bin.size())
                          .arg(positionBytes)
                          .arg(bin.size() - positionBytes)
                          .arg(qint64(side) * side)
                          .arg(indexCount)
                          .toUtf8();
    // Chunks are 4-byte aligned: the JSON with spaces, the buffer with zeros.
    json.append(QByteArray((4 - json.size() % 4) % 4, ' '));
    bin.append(QByteArray((4 - bin.size() % 4) % 4, '\0'));
    QByteArray glb;
    QDataStream file(&glb, QIODevice::WriteOnly);
    file.setByteOrder(QDataStream::LittleEndian);
    file << quint32(0x46546C67) << quint32(2) << quint32(12 + 8 + json.size() + 8 + bin.size());
    file << quint32(json.size()) << quint32(0x4E4F534A);
    file.writeRawData(json.constData(), int(json.size()));
    file << quint32(bin.size()) << quint32(0x004E4942);
    file.writeRawData(bin.constData(), int(bin.size()));
    return fixtures::writeBytes(path, glb);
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

const OptionTexts &displayDefaults()
{
    static const OptionTexts options = {{"render.grid.enable", "true"}, {"ui.axis", "true"}};
    return options;
}

double libraryFirstFrameMs(const QString &file, int width, int height, const OptionTexts &options,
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
