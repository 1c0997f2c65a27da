// The thumbnailer end to end, as a file manager runs it: wall time from
// starting the program until it has written its PNG, without a display, for
// meshes of 10 k and 100 k triangles at the normal size (128). Next to it in
// the same run, interleaved: the same with the guard's limits switched off in
// the settings (their share), and libf3d alone in a process of its own
// (libf3d_thumbnail: the library, an EGL engine, add, render, PNG), the floor
// of any thumbnailer built on it. The Mesa shader cache is warm for these, as it is
// from the second thumbnail on; the last figure is the very first thumbnail,
// with an empty shader cache. Then thumbnails per second over a folder of
// the test models (mesh, glTF, volume, point cloud, STEP), one after another
// as a file manager makes them; and a cloud of 1 k glTF points, which is
// drawn twice (the second time with point sprites), beside the mesh of 10 k
// triangles.
// Usage: thumbnail_figures [runs]   (needs no display; prints figures, asserts nothing)

#include "benchsupport.h"
#include "fixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdlib>
#include <vector>

using namespace benchsupport;

namespace {

constexpr int thumbnailSize = 128;
constexpr int renderSide = 256; // the thumbnailer renders at twice the size

// Milliseconds from start to exit of a program that must succeed; -1 when it did not.
double timedRun(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return -1;
    return clock.nsecsElapsed() / 1e6;
}

// A plugin folder of its own: the settings file, with the guard's limits on or off.
QString pluginFolder(const QString &path, bool guardEnabled)
{
    if (!QDir().mkpath(path))
        return QString();
    QSettings settings(QDir(path).filePath("solidpane.ini"), QSettings::IniFormat);
    settings.setValue("guard_enabled", guardEnabled);
    settings.sync();
    return settings.status() == QSettings::NoError ? path : QString();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    QTextStream out(stdout);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;

    const QString guarded = pluginFolder(dir.filePath("guarded"), true);
    const QString unguarded = pluginFolder(dir.filePath("unguarded"), false);
    if (guarded.isEmpty() || unguarded.isEmpty()) {
        QTextStream(stderr) << "thumbnail_figures: cannot write the settings in " << dir.path() << Qt::endl;
        return 1;
    }
    // As a file manager runs it: no display; a shader cache of this run's own.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "LIBGL_ALWAYS_SOFTWARE"})
        environment.remove(name);
    QProcessEnvironment warm = environment;
    warm.insert("MESA_SHADER_CACHE_DIR", dir.filePath("shader-cache"));

    out << "thumbnail_figures: " << runs << " runs each, size " << thumbnailSize << " (rendered at " << renderSide
        << "), no display, warm shader cache unless said" << Qt::endl;
    const QString png = dir.filePath("out.png");
    const auto thumbnailer = [&](const QString &file, const QString &folder) {
        return QStringList{"--plugin-folder", folder, "--size", QString::number(thumbnailSize), "--", file, png};
    };
    for (const int triangles : {10000, 100000}) {
        const QString file = fixtures::writeBinaryStlGrid(dir.filePath(QString("grid%1.stl").arg(triangles)), triangles);
        if (file.isEmpty())
            return 1;
        const QStringList alone{file, QString::number(renderSide), png};
        // Once each before timing: the shader cache and the page cache filled.
        timedRun(SOLIDPANE_THUMBNAILER, thumbnailer(file, guarded), warm);
        timedRun(SOLIDPANE_LIBF3D_ALONE, alone, warm);
        std::vector<double> endToEnd, withoutGuard, libraryAlone, cold;
        for (int run = 0; run < runs; ++run) {
            endToEnd.push_back(timedRun(SOLIDPANE_THUMBNAILER, thumbnailer(file, guarded), warm));
            withoutGuard.push_back(timedRun(SOLIDPANE_THUMBNAILER, thumbnailer(file, unguarded), warm));
            libraryAlone.push_back(timedRun(SOLIDPANE_LIBF3D_ALONE, alone, warm));
            QProcessEnvironment empty = environment;
            empty.insert("MESA_SHADER_CACHE_DIR", dir.filePath(QString("cold-cache-%1-%2").arg(triangles).arg(run)));
            cold.push_back(timedRun(SOLIDPANE_THUMBNAILER, thumbnailer(file, guarded), empty));
        }
        for (const std::vector<double> *values : {&endToEnd, &withoutGuard, &libraryAlone, &cold}) {
            if (std::find(values->begin(), values->end(), -1.0) != values->end()) {
                QTextStream(stderr) << "thumbnail_figures: a run failed (see above)" << Qt::endl;
                return 1;
            }
        }
        const QString label = QString("mesh %1 k triangles").arg(triangles / 1000);
        out << label << ": thumbnailer end to end       " << describe(summarize(endToEnd)) << Qt::endl;
        out << label << ": guard's limits switched off  " << describe(summarize(withoutGuard)) << Qt::endl;
        out << label << ": libf3d alone in a process    " << describe(summarize(libraryAlone)) << Qt::endl;
        out << label << ": end to end / libf3d alone    median ratio "
            << QString::number(medianRatio(endToEnd, libraryAlone), 'f', 2) << Qt::endl;
        out << label << ": end to end, empty shader cache " << describe(summarize(cold)) << Qt::endl;
    }

    const QString models = dir.filePath("models");
    QDir().mkpath(models);
    const QStringList folder = {fixtures::writeBinaryStlGrid(models + "/grid.stl", 10000),
                                fixtures::writeTexturedGltf(models + "/square.gltf"),
                                fixtures::writeMetaImageVolume(models + "/ball.mha"),
                                fixtures::writePlyPointCloud(models + "/sphere.ply"),
                                fixtures::writeStepBox(models + "/box.step")};
    if (folder.contains(QString()))
        return 1;
    QElapsedTimer clock;
    clock.start();
    for (int run = 0; run < runs; ++run)
        for (const QString &file : folder)
            if (timedRun(SOLIDPANE_THUMBNAILER, thumbnailer(file, guarded), warm) < 0) {
                QTextStream(stderr) << "thumbnail_figures: no thumbnail of " << file << Qt::endl;
                return 1;
            }
    const double seconds = clock.nsecsElapsed() / 1e9;
    out << "folder of " << folder.size() << " test models, " << runs << " times: "
        << QString::number(runs * folder.size() / seconds, 'f', 2) << " thumbnails per second" << Qt::endl;

    const QString cloud = fixtures::writePointCloud(models + "/cloud.gltf", fixtures::PointCloud::GltfPoints, 1000);
    if (cloud.isEmpty())
        return 1;
    std::vector<double> cloudTimes, meshTimes;
    for (int run = 0; run < runs; ++run) {
        cloudTimes.push_back(timedRun(SOLIDPANE_THUMBNAILER, thumbnailer(cloud, guarded), warm));
        meshTimes.push_back(timedRun(SOLIDPANE_THUMBNAILER, thumbnailer(folder.first(), guarded), warm));
    }
    if (std::find(cloudTimes.begin(), cloudTimes.end(), -1.0) != cloudTimes.end())
        return 1;
    out << "point cloud of 1 k glTF points: end to end " << describe(summarize(cloudTimes)) << ", / mesh of 10 k triangles "
        << QString::number(medianRatio(cloudTimes, meshTimes), 'f', 2) << Qt::endl;
    return 0;
}
