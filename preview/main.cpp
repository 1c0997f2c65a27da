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
#include "screenscale.h"
#include "sequencerun.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <optional>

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

// Reads the command line before the GUI starts, so that --help and its errors
// need no display. Answers the status to end with when there is nothing more
// to do (help shown, or an error).
std::optional<int> readCommandLine(int argc, char **argv, PreviewArgs *args)
{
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
    *args = parsed.args;
    return std::nullopt;
}

// The plugin file to use, or an empty text with `error` naming the fix.
QString pluginPathFor(const PreviewArgs &args, QString *error)
{
    const QString path = choosePluginPath(args.plugin, QApplication::applicationDirPath());
    if (path.isEmpty())
        *error = QStringLiteral("no plugin file %1 in %2 below %3: give its path with --plugin")
                     .arg(pluginfolder::pluginFileName(), pluginfolder::candidates().join(QStringLiteral(", ")),
                          QApplication::applicationDirPath());
    return path;
}

// The file a window or a screenshot starts with: FILE, or for a screenshot the
// first file of FOLDER (in the window the browser lists a folder itself).
// Empty with `error` when the plugin would not preview it.
QString startFile(const PreviewArgs &args, const PluginFile &plugin, QString *error)
{
    QString file = args.file;
    if (!args.screenshot.isEmpty() && QFileInfo(file).isDir()) {
        const folderbrowse::Listing listing = folderbrowse::listingFor(file, plugin.formats());
        if (listing.index < 0) {
            *error = QStringLiteral("no file in %1 that the plugin \"%2\" previews; its formats are: %3")
                         .arg(bytenames::shown(file), plugin.name(), plugin.formats().join(QStringLiteral(", ")));
            return QString();
        }
        file = listing.files[listing.index];
    }
    if (!file.isEmpty() && !QFileInfo(file).isDir())
        *error = refusalOf(plugin, file);
    return error->isEmpty() ? file : QString();
}

// --each: every file one after another in one viewer window, a row each.
int runSequence(PreviewWindow &window, ViewerPluginInterface &factory, const PluginFile &plugin,
                const PreviewArgs &args)
{
    window.setWindowTitle(folderbrowse::windowTitle(QString(), -1, 0));
    window.resize(args.size.isValid() ? args.size : QSize(800, 600));
    QTextStream out(stdout);
    return sequencerun::run(window, factory, plugin, args, out);
}

// The window: one file or a folder to step through, or none yet.
int runWindow(QApplication &app, PreviewWindow &window, ViewerPluginInterface &factory, const PluginFile &plugin,
              const PreviewArgs &args)
{
    QTextStream out(stdout), err(stderr);
    PreviewBrowser browser(window, factory, plugin, {args.theme, args.dpr, args.pluginArgs, args.size}, out, err);
    // The window is up while the folder is listed; with no file yet it
    // waits for one to be dropped or opened.
    window.resize(args.size.isValid() ? args.size : QSize(800, 600));
    window.show();
    if (!args.file.isEmpty())
        browser.open(args.file);
    return app.exec();
}

// Hosts a viewer of `file` and waits for its load state; an error text when
// the viewer did not load it cleanly.
QString loadForScreenshot(PreviewWindow &window, ViewerPluginInterface &factory, const QString &file,
                          const PreviewArgs &args, ViewerBase **viewer)
{
    window.setWindowTitle(folderbrowse::windowTitle(file, 0, 1));
    *viewer = factory.createViewer(window.viewerParent());
    if (!*viewer)
        return QStringLiteral("the plugin made no viewer");

    bool loaded = false;
    QStringList messages;
    const QMetaObject::Connection onLoad =
        QObject::connect(&window, &PreviewWindow::loadFinished, [&loaded](bool ok) { loaded = ok; });
    const QMetaObject::Connection onMessage = QObject::connect(
        &window, &PreviewWindow::messageShown, [&messages](const QString &text) { messages << text; });
    window.hostViewer(*viewer, file, args.theme, args.dpr, args.pluginArgs);
    QObject::disconnect(onLoad);
    QObject::disconnect(onMessage);
    window.resize(args.size.isValid() ? args.size : window.sizeForContent((*viewer)->getContentSize()));

    const QString reported = messages.join(QStringLiteral("; "));
    if (!loaded)
        return QStringLiteral("could not load %1").arg(bytenames::shown(file))
            + (reported.isEmpty() ? QString() : QStringLiteral(": ") + reported);
    if (!reported.isEmpty())
        return QStringLiteral("the viewer reported \"%1\" while loading").arg(reported);
    return QString();
}

// --screenshot: the first frame with content, written as PNG.
int runScreenshot(QApplication &app, PreviewWindow &window, ViewerPluginInterface &factory, const QString &file,
                  const PreviewArgs &args)
{
    ViewerBase *viewer = nullptr;
    if (const QString error = loadForScreenshot(window, factory, file, args, &viewer); !error.isEmpty())
        return fail(error);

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

} // namespace

int main(int argc, char **argv)
{
    // From the start: Qt logs as it starts up.
    commandline::installLog(false);
    shownLog = qInstallMessageHandler(hostLog);

    PreviewArgs args;
    if (const std::optional<int> status = readCommandLine(argc, argv, &args))
        return *status;

    // QApplication takes options of its own from the command line (--plugin
    // among them, as its -plugin): it gets the program's name alone, the
    // command line being this program's.
    int qtArgc = 1;
    char *qtArgv[] = {argv[0], nullptr};
    screenscale::takeOverFromQt();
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
    QString error;
    const QString pluginPath = pluginPathFor(args, &error);
    if (pluginPath.isEmpty())
        return fail(error);
    PluginFile plugin(pluginPath);
    if (!plugin.readMetadata(&error))
        return fail(error);
    const QString file = args.each ? QString() : startFile(args, plugin, &error);
    if (!error.isEmpty())
        return fail(error);
    ViewerPluginInterface *factory = plugin.factory(&error);
    if (!factory)
        return fail(error);

    PreviewWindow window;
    if (args.each)
        return runSequence(window, *factory, plugin, args);
    if (args.screenshot.isEmpty())
        return runWindow(app, window, *factory, plugin, args);
    return runScreenshot(app, window, *factory, file, args);
}
