// solidpane-preview: previews files through the viewer plugin's file, playing
// the host application's part: one file or a folder to step through in a
// window, a screenshot, or a sequence of files. See --help.

#include "bytenames.h"
#include "commandline.h"
#include "folderbrowse.h"
#include "framecapture.h"
#include "host/viewerbase.h"
#include "host/viewerplugininterface.h"
#include "pluginfile.h"
#include "pluginfolder.h"
#include "previewargs.h"
#include "previewbrowser.h"
#include "previewtheme.h"
#include "previewwindow.h"
#include "sequencerun.h"

#include <QApplication>
#include <QDir>
#include <QFile>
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

// Why the plugin does not preview `file`, or an empty text when it does.
QString refusalOf(const PluginFile &plugin, const QString &file)
{
    if (!QFileInfo(file).isFile())
        return QStringLiteral("no such file: %1").arg(bytenames::shown(file));
    if (plugin.previews(file))
        return QString();
    const QString suffix = QFileInfo(file).suffix();
    const QString kind = suffix.isEmpty() ? QStringLiteral("files without an extension")
                                          : QStringLiteral(".%1 files").arg(suffix);
    return QStringLiteral("the plugin \"%1\" does not preview %2; its formats are: %3")
        .arg(plugin.name(), kind, plugin.formats().join(QStringLiteral(", ")));
}

// The plugin's lines and the host's: Qt's own debug categories stay out of
// --verbose, whatever the logging rules switch on.
QtMessageHandler shownLog = nullptr;
void hostLog(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const bool chatter = type == QtDebugMsg || type == QtInfoMsg;
    if (chatter && context.category && qstrncmp(context.category, "qt.", 3) == 0)
        return;
    shownLog(type, context, message);
}

#ifndef Q_OS_WIN
// The command line as text, its FILEs read from their bytes: a file name need
// not be UTF-8, and one whose text Qt would not give back as the same bytes
// becomes a path through a link (bytenames::openable). An error when such a
// link cannot be made.
QString readArguments(int argc, char **argv, QStringList *arguments)
{
    for (int i = 0; i < argc; ++i)
        *arguments << QFile::decodeName(argv[i]);
    for (const int place : fileArgumentPlaces(*arguments)) {
        const QByteArray bytes(argv[place]);
        if (bytenames::survives(bytes))
            continue;
        (*arguments)[place] = bytenames::openable(bytes);
        if ((*arguments)[place].isEmpty())
            return QStringLiteral("%1: no link to it with a readable name could be made in %2")
                .arg(bytenames::readable(bytes), QDir::tempPath());
    }
    return QString();
}
#endif

} // namespace

int main(int argc, char **argv)
{
    // From the start: Qt logs as it starts up.
    commandline::installLog(false);
    shownLog = qInstallMessageHandler(hostLog);

    // The command line is read before the GUI starts, so that --help and its
    // errors need no display.
    PreviewArgsResult parsed;
    QStringList arguments;
#ifndef Q_OS_WIN
    // Before Qt reads (and may take from) argv.
    if (const QString error = readArguments(argc, argv, &arguments); !error.isEmpty())
        return fail(error);
#endif
    {
        QCoreApplication reader(argc, argv);
#ifdef Q_OS_WIN
        arguments = QCoreApplication::arguments();
#endif
        parsed = parsePreviewArgs(arguments);
    }
    if (parsed.help) {
        QTextStream(stdout) << parsed.helpText;
        return 0;
    }
    if (!parsed.error.isEmpty())
        return fail(parsed.error + QStringLiteral(" (see --help)"), 2);
    const PreviewArgs &args = parsed.args;

    // QApplication takes options of its own from the command line (--plugin
    // among them, as its -plugin): it gets the program's name alone, the
    // command line being this program's.
    int qtArgc = 1;
    char *qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    // A user in a terminal wants the file shown and the refusals; the
    // plugin's log lines only when asked for.
    if (args.verbose) {
        commandline::installLog(true);
        shownLog = qInstallMessageHandler(hostLog);
    }

    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setPalette(previewtheme::palette(args.theme));

    if (!args.file.isEmpty() && !args.each && !QFileInfo::exists(args.file))
        return fail(QStringLiteral("no such file: %1").arg(bytenames::shown(args.file)));

    const QString pluginPath = choosePluginPath(args.plugin, QApplication::applicationDirPath());
    if (pluginPath.isEmpty())
        return fail(QStringLiteral("no plugin file %1 in %2 below %3: give its path with --plugin")
                        .arg(pluginfolder::pluginFileName(), pluginfolder::candidates().join(QStringLiteral(", ")),
                             QApplication::applicationDirPath()));
    PluginFile plugin(pluginPath);
    QString error;
    if (!plugin.readMetadata(&error))
        return fail(error);

    // The file of the screenshot: FILE, or the first file of FOLDER. In the
    // window the browser lists a folder itself.
    QString file = args.file;
    if (!args.each && !args.screenshot.isEmpty() && QFileInfo(file).isDir()) {
        const folderbrowse::Listing listing = folderbrowse::listingFor(file, plugin.formats());
        if (listing.index < 0)
            return fail(QStringLiteral("no file in %1 that the plugin \"%2\" previews; its formats are: %3")
                            .arg(bytenames::shown(file), plugin.name(),
                                 plugin.formats().join(QStringLiteral(", "))));
        file = listing.files[listing.index];
    }
    if (!args.each && !file.isEmpty() && !QFileInfo(file).isDir()) {
        const QString refusal = refusalOf(plugin, file);
        if (!refusal.isEmpty())
            return fail(refusal);
    }
    ViewerPluginInterface *factory = plugin.factory(&error);
    if (!factory)
        return fail(error);

    PreviewWindow window;
    if (args.each) {
        window.setWindowTitle(folderbrowse::windowTitle(QString(), -1, 0));
        window.resize(args.size.isValid() ? args.size : QSize(800, 600));
        QTextStream out(stdout);
        return sequencerun::run(window, *factory, plugin, args, out);
    }
    if (args.screenshot.isEmpty()) {
        QTextStream out(stdout), err(stderr);
        PreviewBrowser browser(window, *factory, plugin, {args.theme, args.dpr, args.pluginArgs, args.size}, out,
                               err);
        // The window is up while the folder is listed; with no file yet it
        // waits for one to be dropped or opened.
        window.resize(args.size.isValid() ? args.size : QSize(800, 600));
        window.show();
        if (!args.file.isEmpty())
            browser.open(args.file);
        return app.exec();
    }

    window.setWindowTitle(folderbrowse::windowTitle(file, 0, 1));
    ViewerBase *viewer = factory->createViewer(window.viewerParent());
    if (!viewer)
        return fail(QStringLiteral("the plugin made no viewer"));

    bool loaded = false;
    QStringList messages;
    QObject::connect(&window, &PreviewWindow::loadFinished, [&loaded](bool ok) { loaded = ok; });
    QObject::connect(&window, &PreviewWindow::messageShown, [&messages](const QString &text) { messages << text; });
    window.hostViewer(viewer, file, args.theme, args.dpr, args.pluginArgs);
    if (args.size.isValid())
        window.resize(args.size);
    else
        window.resize(window.sizeForContent(viewer->getContentSize()));

    const auto loadError = [&] {
        QString text = QStringLiteral("could not load %1").arg(bytenames::shown(file));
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
