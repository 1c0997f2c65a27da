// What the benchmark programs share: minimum and median of several runs,
// libf3d's own first frame for a file (the reference the plugin is held
// against), and the process's CPU time and resident memory.
#pragma once

#include <QString>

#include <functional>

#include <utility>
#include <vector>

class QOpenGLContext;

namespace benchsupport {

struct Figures
{
    double min = 0;
    double median = 0;
};

// The files both benchmarks time: meshes of 10 k, 100 k and 1 M triangles
// and a 128^3 volume.
struct Sample
{
    const char *label;
    QString file;
};
// Writes them into `folder`; empty when one could not be written.
std::vector<Sample> writeSamples(const QString &folder);

// Binary glTF (.glb) of the same waved grid as fixtures::writeBinaryStlGrid,
// indexed: (at least) `triangles` triangles. Answers `path`, or an empty
// string when it could not be written.
QString writeGlbGrid(const QString &path, int triangles);

// Minimum and median (the upper one of an even count); zeros for no values.
Figures summarize(std::vector<double> values);
// The median of a[i] / b[i]: pair by pair, so that a drift of the machine's
// speed during the runs touches both sides of each ratio alike.
double medianRatio(const std::vector<double> &a, const std::vector<double> &b);
// "min 12.3 ms median 14.0 ms"
QString describe(const Figures &figures, const char *unit = "ms");

// The display defaults the plugin starts its engine with: grid and axis on.
using OptionTexts = std::vector<std::pair<const char *, const char *>>;
const OptionTexts &displayDefaults();

// Milliseconds from nothing to the first frame of `file` finished on the GPU
// with libf3d alone: offscreen context, engine on it, add, render, glFinish.
// -1 when the file could not be shown. `options` are set by name, as text,
// before the file is added; with `shareWith` the context shares its objects
// with that one, as a QOpenGLWidget's context shares with its window's.
double libraryFirstFrameMs(const QString &file, int width, int height, const OptionTexts &options = {},
                           QOpenGLContext *shareWith = nullptr);

// Milliseconds libf3d alone takes to say whether it can read `file`, without
// OpenGL; -1 on an exception.
double libraryProbeMs(const QString &file);

// User plus system CPU seconds used by this process so far.
double cpuSeconds();
// Resident memory of this process, in bytes.
long long residentBytes();
// Growth of resident memory per call of `cycle`, in KiB, over `cycles` calls
// after `warmUp` calls that are not counted.
double residentGrowthKiB(const std::function<void()> &cycle, int warmUp, int cycles);

// Runs the event loop for `ms` milliseconds.
void runEventLoop(int ms);

// Drops the plugin's and the library's log lines, so that only figures are printed.
void silenceLog();

} // namespace benchsupport
