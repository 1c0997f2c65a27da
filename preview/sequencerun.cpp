#include "sequencerun.h"

#include "bytenames.h"
#include "framecapture.h"
#include "host/viewerbase.h"
#include "host/viewerplugininterface.h"
#include "platform/platform.h"
#include "pluginfile.h"
#include "previewargs.h"
#include "previewwindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QImage>
#include <QTextStream>

#include <memory>

namespace sequencerun {

namespace {

QString field(QString text)
{
    for (QChar &c : text)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            c = QLatin1Char(' ');
    return text;
}

qint64 msSince(qint64 startNs)
{
    return (skimo::monotonicNanoseconds() - startNs) / 1000000;
}

// Lets the deletions a closed viewer posted happen before the next one.
void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// One file from its viewer's creation to its first frame or its message; the
// viewer stays in the window, so that its teardown is not timed.
Row previewOne(PreviewWindow &window, ViewerPluginInterface &factory, const PluginFile &plugin,
               const PreviewArgs &args, const QString &file, const QString &screenshot)
{
    Row row;
    row.path = bytenames::shown(file);
    if (!QFileInfo(file).isFile()) {
        row.message = QStringLiteral("no such file");
        return row;
    }
    if (!plugin.previews(file)) {
        row.message = QStringLiteral("not a format of the plugin");
        return row;
    }
    const qint64 startNs = skimo::monotonicNanoseconds();
    ViewerBase *viewer = factory.createViewer(window.viewerParent());
    if (!viewer) {
        row.message = QStringLiteral("the plugin made no viewer");
        return row;
    }

    QEventLoop loop;
    bool answered = false;
    const auto answer = [&](bool shown, qint64 ms, const QString &message) {
        if (answered)
            return;
        answered = true;
        row.shown = shown;
        row.ms = ms;
        row.message = message;
        loop.quit();
    };
    int loadState = 0;
    const QMetaObject::Connection loaded = QObject::connect(&window, &PreviewWindow::loadFinished, &loop,
                                                            [&](bool ok) { loadState = ok ? 1 : 2; });
    const QMetaObject::Connection messages = QObject::connect(
        &window, &PreviewWindow::messageShown, &loop,
        [&](const QString &text) { answer(false, msSince(startNs), text); });
    window.hostViewer(viewer, file, args.theme, args.dpr, args.pluginArgs);

    std::unique_ptr<FrameCapture> capture;
    if (!answered && loadState == 2)
        answer(false, msSince(startNs), QStringLiteral("the viewer could not load it"));
    if (!answered) {
        capture = std::make_unique<FrameCapture>(&window, viewer, args.timeoutSeconds * 1000);
        QObject::connect(capture.get(), &FrameCapture::timedOut, &loop, [&] {
            answer(false, msSince(startNs), QStringLiteral("no rendered frame within %1 s").arg(args.timeoutSeconds));
        });
        const auto shown = [&] {
            const qint64 contentNs = capture->contentNs();
            answer(true, contentNs >= 0 ? (contentNs - startNs) / 1000000 : msSince(startNs), QString());
        };
        // The row is answered at the model's first frame; a frame to write is
        // the finished one, when the frames that refine it are done.
        capture->setGrabbing(!screenshot.isEmpty());
        QObject::connect(capture.get(), &FrameCapture::contentShown, &loop, [&] {
            if (screenshot.isEmpty())
                shown();
        });
        QObject::connect(capture.get(), &FrameCapture::captured, &loop, [&](const QImage &image) {
            shown();
            if (!screenshot.isEmpty() && !image.save(screenshot, "PNG"))
                row.message = QStringLiteral("could not write %1").arg(screenshot);
        });
        capture->start();
        loop.exec();
    }
    QObject::disconnect(loaded);
    QObject::disconnect(messages);
    return row;
}

} // namespace

QString formatRow(const Row &row)
{
    return QStringList{field(row.path), row.shown ? QStringLiteral("shown") : QStringLiteral("refused"),
                       QString::number(row.ms), field(row.message)}
        .join(QLatin1Char('\t'));
}

QString formatPeak(quint64 bytes)
{
    return QStringLiteral("peak resident: %1 MiB").arg((bytes + (1u << 19)) >> 20);
}

QString screenshotPath(const QString &folder, int index, const QString &file)
{
    return QDir(folder).filePath(
        QStringLiteral("%1-%2.png").arg(index, 3, 10, QLatin1Char('0')).arg(QFileInfo(file).fileName()));
}

int run(PreviewWindow &window, ViewerPluginInterface &factory, const PluginFile &plugin, const PreviewArgs &args,
        QTextStream &out)
{
    if (!args.screenshotDir.isEmpty() && !QDir().mkpath(args.screenshotDir)) {
        QTextStream(stderr) << "solidpane-preview: cannot make the folder " << args.screenshotDir << Qt::endl;
        return 1;
    }
    window.show();
    int index = 0;
    for (const QString &file : args.files) {
        ++index;
        const QString shot = args.screenshotDir.isEmpty() ? QString() : screenshotPath(args.screenshotDir, index, file);
        out << formatRow(previewOne(window, factory, plugin, args, file, shot)) << Qt::endl;
        window.releaseViewer();
        settle();
    }
    out << formatPeak(platform::peakResidentMemory()) << Qt::endl;
    return 0;
}

} // namespace sequencerun
