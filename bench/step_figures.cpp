// Flicking through a folder in the preview host: a folder of ten models (1 k
// to 1 M triangles, STL and binary glTF) after a small lead file, each reached
// with the Right key; per file and in all, the time from the key to the file's
// first frame with its model on screen, beside libf3d alone showing the same
// files one after another in a process of its own, a new engine each (the
// floor), in the same run. A thread with its own connection to the X server
// grabs the content area every few milliseconds meanwhile and counts the black
// and the background-only frames between the key and the next model: within
// the host's hold of the old picture they are flashes, past it the next view's
// background is what the host means to show.
// Usage: step_figures [--no-ahead] [--sidebar] [--plugin-file FILE] [--rounds N] [--dwell MS]
//   --no-ahead  the viewers are not told the files a step goes to next
//   --sidebar   the sidebar is shown, as a user's first preview has it; the
//               grabs then look at the 3D view beside it, and the floor draws
//               as many pixels as that view
//   --plugin-file  the plugin (with its guard beside it) to step through, say
//               another build's, so that two run side by side (this build's)
//   --rounds    folders stepped through, each new to the guard (3)
//   --dwell     how long each file stays on screen before the next key (1000)
// Needs an X display; prints figures, asserts nothing.

#include "benchsupport.h"
#include "fixtures.h"
#include "host/viewerbase.h"
#include "host/viewerplugininterface.h"
#include "pluginfile.h"
#include "pluginhost.h"
#include "previewbrowser.h"
#include "previewtheme.h"
#include "previewwindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QOpenGLWidget>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <xcb/xcb.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

using namespace benchsupport;

namespace {

constexpr QSize windowSize(800, 600);
constexpr int grabIntervalMs = 4;

struct Model
{
    const char *name;
    int triangles;
};
const Model models[] = {
    {"01-grid-1k.stl", 1000},     {"02-grid-2k.glb", 2000},     {"03-grid-5k.stl", 5000},
    {"04-grid-10k.glb", 10000},   {"05-grid-20k.stl", 20000},   {"06-grid-50k.glb", 50000},
    {"07-grid-100k.stl", 100000}, {"08-grid-200k.glb", 200000}, {"09-grid-500k.stl", 500000},
    {"10-grid-1M.glb", 1000000},
};
constexpr int modelCount = int(std::size(models));

// The lead file first, then the ten, in `folder`; empty when one could not be written.
QStringList writeFolder(const QString &folder)
{
    QStringList files{fixtures::writeAsciiStlCube(QDir(folder).filePath("00-lead.stl"))};
    for (const Model &model : models) {
        const QString path = QDir(folder).filePath(model.name);
        files << (path.endsWith(".glb") ? writeGlbGrid(path, model.triangles)
                                        : fixtures::writeBinaryStlGrid(path, model.triangles));
    }
    return files.contains(QString()) ? QStringList() : files;
}

enum class Shown { Picture, Black, Background };

// One colour all over (within rounding) is a frame without a model; black
// over nearly all of it is a black frame.
Shown classify(const quint32 *pixels, size_t count)
{
    if (count == 0)
        return Shown::Black;
    const auto near = [](quint32 a, quint32 b) {
        for (int shift : {0, 8, 16})
            if (qAbs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)) > 2)
                return false;
        return true;
    };
    size_t dark = 0;
    bool uniform = true;
    for (size_t i = 0; i < count; ++i) {
        const quint32 rgb = pixels[i] & 0xffffff;
        dark += ((rgb >> 16) & 0xff) <= 16 && ((rgb >> 8) & 0xff) <= 16 && (rgb & 0xff) <= 16;
        uniform = uniform && near(rgb, pixels[0]);
    }
    if (dark * 100 >= count * 95)
        return Shown::Black;
    return uniform ? Shown::Background : Shown::Picture;
}

// Grabs a rectangle of the root window on a thread of its own, so that the
// GUI thread that draws the frames is not held up by it.
class ScreenWatch
{
public:
    struct Grab
    {
        qint64 ns;
        Shown shown;
    };

    bool start(const QRect &rect)
    {
        m_connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_connection))
            return false;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_thread = std::thread([this, root, rect] {
            while (!m_stop) {
                const qint64 ns = skimo::monotonicNanoseconds();
                xcb_get_image_reply_t *reply = xcb_get_image_reply(
                    m_connection,
                    xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, root, int16_t(rect.x()), int16_t(rect.y()),
                                  uint16_t(rect.width()), uint16_t(rect.height()), ~0u),
                    nullptr);
                if (reply) {
                    const auto *pixels = reinterpret_cast<const quint32 *>(xcb_get_image_data(reply));
                    const Shown shown = classify(pixels, size_t(xcb_get_image_data_length(reply)) / 4);
                    free(reply);
                    const std::lock_guard<std::mutex> lock(m_mutex);
                    m_grabs.push_back({ns, shown});
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(grabIntervalMs));
            }
        });
        return true;
    }
    ~ScreenWatch()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_connection)
            xcb_disconnect(m_connection);
    }
    // The grabs taken from `fromNs` to `toNs`.
    std::vector<Grab> between(qint64 fromNs, qint64 toNs) const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<Grab> found;
        for (const Grab &grab : m_grabs)
            if (grab.ns >= fromNs && grab.ns <= toNs)
                found.push_back(grab);
        return found;
    }

private:
    xcb_connection_t *m_connection = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::vector<Grab> m_grabs;
};

// What one key to one file gave.
struct Step
{
    double ms = -1; // key to the model's first frame on screen; -1: not shown
    int grabs = 0;  // screen grabs between the two
    int black = 0;
    int background = 0;     // within the hold
    int pastTheCap = 0;     // background-only past it
};

// One round through `files` (the lead first) in a new window; empty on a failure, said on stderr.
std::vector<Step> hostRound(ViewerPluginInterface &factory, const PluginFile &plugin, const QStringList &files,
                            bool ahead, int dwellMs, QSize *viewSize)
{
    PreviewWindow window;
    QString sink;
    QTextStream out(&sink), err(&sink);
    PreviewBrowser browser(window, factory, plugin, {previewtheme::Light, 0, {}, windowSize, ahead}, out, err);
    qint64 framedNs = -1;
    QObject::connect(&window, &PreviewWindow::viewerFramed, [&framedNs] { framedNs = skimo::monotonicNanoseconds(); });
    const auto waitFramed = [&] {
        QDeadlineTimer deadline(120000);
        while (framedNs < 0 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        return framedNs >= 0;
    };
    window.resize(windowSize);
    window.show();
    bool exposed = QTest::qWaitForWindowExposed(&window);
    if (exposed)
        browser.open(files[0]);
    if (!exposed || !waitFramed()) {
        fprintf(stderr, "step_figures: the lead file was not shown\n");
        return {};
    }
    QApplication::setActiveWindow(&window);
    runEventLoop(dwellMs);

    QWidget *content = window.viewerParent();
    // With the sidebar beside it the 3D view is what tells a frame without a
    // model; each viewer lays it out in the same place.
    const QOpenGLWidget *view = content->findChild<QOpenGLWidget *>();
    const QWidget *watched = view ? static_cast<const QWidget *>(view) : content;
    *viewSize = watched->size();
    ScreenWatch watch;
    if (!watch.start(QRect(watched->mapToGlobal(QPoint(0, 0)), watched->size()))) {
        fprintf(stderr, "step_figures: no connection to the X server for the screen grabs\n");
        return {};
    }
    std::vector<Step> steps;
    for (int i = 1; i < files.size(); ++i) {
        framedNs = -1;
        QWidget *focused = QApplication::focusWidget();
        const qint64 keyNs = skimo::monotonicNanoseconds();
        QTest::keyClick(focused ? focused : &window, Qt::Key_Right);
        Step step;
        if (waitFramed() && browser.currentFile() == files[i]) {
            step.ms = (framedNs - keyNs) / 1e6;
            // What the screen showed from the key until the model was on it.
            const qint64 capNs = keyNs + qint64(PreviewBrowser::Start().holdMs) * 1000000;
            for (const ScreenWatch::Grab &grab : watch.between(keyNs, framedNs)) {
                ++step.grabs;
                step.black += grab.shown == Shown::Black;
                (grab.ns < capNs ? step.background : step.pastTheCap) += grab.shown == Shown::Background;
            }
        }
        steps.push_back(step);
        runEventLoop(dwellMs);
    }
    return steps;
}

// libf3d alone over the same files in its own process; empty on a failure.
std::vector<double> floorRound(const QStringList &files, const QSize &size)
{
    QProcess process;
    process.start(QStringLiteral(SOLIDPANE_LIBF3D_SEQUENCE),
                  QStringList{QString::number(size.width()), QString::number(size.height())} + files);
    if (!process.waitForFinished(300000) || process.exitCode() != 0) {
        fprintf(stderr, "step_figures: libf3d_sequence failed: %s\n", process.readAllStandardError().constData());
        return {};
    }
    std::vector<double> ms;
    for (const QByteArray &line : process.readAllStandardOutput().split('\n'))
        if (!line.trimmed().isEmpty())
            ms.push_back(line.toDouble());
    return ms.size() == size_t(files.size() - 1) ? ms : std::vector<double>();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({"no-ahead", "The viewers are not told the files a step goes to next."});
    parser.addOption({"sidebar", "The sidebar is shown beside the 3D view, as the user's default has it."});
    parser.addOption({"plugin-file", "The plugin file to step through, its guard beside it.", "FILE",
                      QStringLiteral(SOLIDPANE_PLUGIN)});
    parser.addOption({"rounds", "Folders stepped through, each new to the guard.", "N", "3"});
    parser.addOption({"dwell", "Milliseconds each file stays on screen before the next key.", "MS", "1000"});
    parser.process(app);
    const bool ahead = !parser.isSet("no-ahead");
    const bool sidebar = parser.isSet("sidebar");
    const int rounds = qMax(1, parser.value("rounds").toInt());
    const int dwellMs = qMax(0, parser.value("dwell").toInt());
    silenceLog();
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setPalette(previewtheme::palette(previewtheme::Light));

    // The plugin with its guard, as installed; without --sidebar its sidebar
    // is hidden and the 3D view fills the content area.
    QTemporaryDir dir;
    const QString pluginCopy = copyPluginFolder(parser.value("plugin-file"), dir.filePath("plugin"));
    QSettings(dir.filePath("plugin/solidpane.ini"), QSettings::IniFormat).setValue("sidebar_visible", sidebar);
    PluginFile plugin(pluginCopy);
    QString error;
    ViewerPluginInterface *factory = nullptr;
    if (pluginCopy.isEmpty() || !plugin.readMetadata(&error) || !(factory = plugin.factory(&error))) {
        fprintf(stderr, "step_figures: no plugin: %s\n", qPrintable(error));
        return 1;
    }

    std::vector<std::vector<double>> host(modelCount), floor(modelCount);
    std::vector<Step> counted(modelCount);
    QSize viewSize;
    for (int round = 0; round < rounds; ++round) {
        // New files each round: the guard remembers its verdicts.
        const QString folder = dir.filePath(QStringLiteral("round-%1").arg(round));
        QDir().mkpath(folder);
        const QStringList files = writeFolder(folder);
        if (files.isEmpty()) {
            fprintf(stderr, "step_figures: could not write the models in %s\n", qPrintable(folder));
            return 1;
        }
        const std::vector<Step> steps = hostRound(*factory, plugin, files, ahead, dwellMs, &viewSize);
        const std::vector<double> alone = floorRound(files, viewSize);
        if (steps.size() != size_t(modelCount) || alone.empty())
            return 1;
        for (int i = 0; i < modelCount; ++i) {
            if (steps[i].ms < 0 || alone[i] < 0) {
                fprintf(stderr, "step_figures: %s was not shown\n", models[i].name);
                return 1;
            }
            host[i].push_back(steps[i].ms);
            floor[i].push_back(alone[i]);
            counted[i].grabs += steps[i].grabs;
            counted[i].black += steps[i].black;
            counted[i].background += steps[i].background;
            counted[i].pastTheCap += steps[i].pastTheCap;
        }
    }

    QTextStream out(stdout);
    out << "plugin: " << parser.value("plugin-file") << "\n";
    out << QString("Key to the next model's first frame on screen in the preview host (judging ahead %1, sidebar %2), "
                   "%3 rounds, %4 ms on each file, window %5x%6, 3D view %7x%8; the floor: libf3d alone at the "
                   "view's size, a new engine each, grid and axis on; medians\n")
               .arg(ahead ? "on" : "off")
               .arg(sidebar ? "shown" : "hidden")
               .arg(rounds)
               .arg(dwellMs)
               .arg(windowSize.width())
               .arg(windowSize.height())
               .arg(viewSize.width())
               .arg(viewSize.height());
    out << QString("%1 %2 %3 %4 %5  grabs black background-only (past the hold's cap)\n")
               .arg("file", -18)
               .arg("triangles", 9)
               .arg("host ms", 8)
               .arg("floor ms", 8)
               .arg("ratio", 5);
    double hostTotal = 0, floorTotal = 0;
    int black = 0, background = 0, pastTheCap = 0;
    for (int i = 0; i < modelCount; ++i) {
        const double hostMs = summarize(host[i]).median, floorMs = summarize(floor[i]).median;
        hostTotal += hostMs;
        floorTotal += floorMs;
        black += counted[i].black;
        background += counted[i].background;
        pastTheCap += counted[i].pastTheCap;
        out << QString("%1 %2 %3 %4 %5  %6 %7 %8 %9\n")
                   .arg(models[i].name, -18)
                   .arg(models[i].triangles, 9)
                   .arg(hostMs, 8, 'f', 1)
                   .arg(floorMs, 8, 'f', 1)
                   .arg(medianRatio(host[i], floor[i]), 5, 'f', 2)
                   .arg(counted[i].grabs, 5)
                   .arg(counted[i].black, 5)
                   .arg(counted[i].background, 15)
                   .arg(QString("(%1)").arg(counted[i].pastTheCap), 6);
    }
    out << QString("%1 %2 %3 %4 %5\n")
               .arg("total", -18)
               .arg("", 9)
               .arg(hostTotal, 8, 'f', 1)
               .arg(floorTotal, 8, 'f', 1)
               .arg(hostTotal / floorTotal, 5, 'f', 2);
    out << QString("goal: at most 1.10 x the floor, no black frame; got %1 x; of the grabs between a key and the next "
                   "model %2 black, %3 background-only within the hold, %4 background-only past its cap\n")
               .arg(hostTotal / floorTotal, 0, 'f', 2)
               .arg(black)
               .arg(background)
               .arg(pastTheCap);
    return 0;
}
