// solidpane-preview: previews one file through the viewer plugin's file, playing
// the host application's part. See --help.

#include "framecapture.h"
#include "host/viewerbase.h"
#include "host/viewerplugininterface.h"
#include "pluginfile.h"
#include "previewargs.h"
#include "previewtheme.h"
#include "previewwindow.h"
#include "sequencerun.h"

#include <QApplication>
#include <QFileInfo>
#include <QTextStream>

namespace {

int fail(const QString &message, int status = 1)
{
    QTextStream(stderr) << "solidpane-preview: " << message << Qt::endl;
    return status;
}

void say(const QString &message)
{
    QTextStream(stdout) << "solidpane-preview: " << message << Qt::endl;
}

} // namespace

int main(int argc, char **argv)
{
    // The command line is read before the GUI starts, so that --help and its
    // errors need no display.
    PreviewArgsResult parsed;
    {
        QCoreApplication reader(argc, argv);
        parsed = parsePreviewArgs(QCoreApplication::arguments());
    }
    if (parsed.help) {
        QTextStream(stdout) << parsed.helpText;
        return 0;
    }
    if (!parsed.error.isEmpty())
        return fail(parsed.error + QStringLiteral(" (see --help)"), 2);
    const PreviewArgs &args = parsed.args;

    QApplication app(argc, argv);

    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setPalette(previewtheme::palette(args.theme));

    if (!args.each && !QFileInfo(args.file).isFile())
        return fail(QStringLiteral("no such file: %1").arg(args.file));

    const QString pluginPath = choosePluginPath(args.plugin, QApplication::applicationDirPath(),
                                                QStringLiteral(SOLIDPANE_PLUGIN_FILE_NAME),
                                                QStringLiteral(SOLIDPANE_BUILT_PLUGIN));
    PluginFile plugin(pluginPath);
    QString error;
    if (!plugin.readMetadata(&error))
        return fail(error);
    if (!args.each && !plugin.previews(args.file)) {
        const QString suffix = QFileInfo(args.file).suffix();
        const QString kind = suffix.isEmpty() ? QStringLiteral("files without an extension")
                                              : QStringLiteral(".%1 files").arg(suffix);
        return fail(QStringLiteral("the plugin \"%1\" does not preview %2; its formats are: %3")
                        .arg(plugin.name(), kind, plugin.formats().join(QStringLiteral(", "))));
    }
    ViewerPluginInterface *factory = plugin.factory(&error);
    if (!factory)
        return fail(error);

    PreviewWindow window;
    if (args.each) {
        window.setWindowTitle(QStringLiteral("solidpane-preview"));
        window.resize(args.size.isValid() ? args.size : QSize(800, 600));
        QTextStream out(stdout);
        return sequencerun::run(window, *factory, plugin, args, out);
    }
    window.setWindowTitle(QStringLiteral("%1 - solidpane-preview").arg(QFileInfo(args.file).fileName()));
    ViewerBase *viewer = factory->createViewer(window.viewerParent());
    if (!viewer)
        return fail(QStringLiteral("the plugin made no viewer"));

    bool loaded = false;
    QStringList messages;
    QObject::connect(&window, &PreviewWindow::loadFinished, [&loaded](bool ok) { loaded = ok; });
    QObject::connect(&window, &PreviewWindow::messageShown, [&messages](const QString &text) { messages << text; });
    window.hostViewer(viewer, args.file, args.theme, args.dpr, args.pluginArgs);
    if (args.size.isValid())
        window.resize(args.size);
    else
        window.resize(window.sizeForContent(viewer->getContentSize()));

    if (args.screenshot.isEmpty()) {
        window.show();
        return app.exec();
    }

    const auto loadError = [&] {
        QString text = QStringLiteral("could not load %1").arg(args.file);
        if (!messages.isEmpty())
            text += QStringLiteral(": ") + messages.join(QStringLiteral("; "));
        return text;
    };
    if (!loaded)
        return fail(loadError());
    if (!messages.isEmpty())
        return fail(QStringLiteral("the viewer reported \"%1\" while loading").arg(messages.join(QStringLiteral("; "))));

    FrameCapture capture(&window, viewer, args.timeoutSeconds * 1000);
    int status = 0;
    QObject::connect(&window, &PreviewWindow::messageShown, &app, [&](const QString &text) {
        status = fail(QStringLiteral("the viewer reported \"%1\" before its first frame").arg(text));
        app.exit(status);
    });
    QObject::connect(&capture, &FrameCapture::timedOut, &app, [&] {
        status = fail(QStringLiteral("no rendered frame within %1 s").arg(args.timeoutSeconds));
        app.exit(status);
    });
    QObject::connect(&capture, &FrameCapture::captured, &app, [&](const QImage &image) {
        if (image.save(args.screenshot, "PNG"))
            say(QStringLiteral("wrote %1 (%2x%3)").arg(args.screenshot).arg(image.width()).arg(image.height()));
        else
            status = fail(QStringLiteral("could not write %1").arg(args.screenshot));
        app.exit(status);
    });
    window.show();
    capture.start();
    app.exec();
    return status;
}
