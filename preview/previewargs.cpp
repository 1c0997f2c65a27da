#include "previewargs.h"

#include <QCommandLineParser>
#include <QRegularExpression>

namespace {

const char description[] =
    "Previews FILE through the solidpane viewer plugin, loaded from its plugin file\n"
    "the way the host application loads it: the file's extension must be one of\n"
    "the plugin's formats. Ctrl+C copies the view to the clipboard.\n"
    "\n"
    "The plugin file is the one given by --plugin, else the one beside this\n"
    "program, else the one of the build this program comes from.\n"
    "\n"
    "With --screenshot the window is shown until its first fully rendered frame\n"
    "(the 3D view drawn and the frames that refine it done; of a playing\n"
    "animation, its first frame), which is written as PNG; then the program exits.\n"
    "\n"
    "Exit status: 0 done; 1 the file, the plugin or the loading failed, or the\n"
    "viewer reported a message before the screenshot; 2 bad command line.";

bool parseSize(const QString &text, QSize *size)
{
    static const QRegularExpression form(QStringLiteral("^(\\d{1,5})x(\\d{1,5})$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return false;
    const QSize parsed(match.captured(1).toInt(), match.captured(2).toInt());
    if (parsed.width() < 1 || parsed.height() < 1)
        return false;
    *size = parsed;
    return true;
}

} // namespace

PreviewArgsResult parsePreviewArgs(const QStringList &arguments)
{
    PreviewArgsResult result;
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(description));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption plugin(QStringLiteral("plugin"), QStringLiteral("The plugin file to load."),
                                    QStringLiteral("PATH"));
    const QCommandLineOption theme(QStringLiteral("theme"),
                                   QStringLiteral("Start theme: light (default) or dark. Later palette changes "
                                                  "are passed on to the viewer."),
                                   QStringLiteral("light|dark"));
    const QCommandLineOption dpr(QStringLiteral("dpr"),
                                 QStringLiteral("Start device pixel ratio handed to the viewer (default: the "
                                                "screen's). Later screen changes are passed on."),
                                 QStringLiteral("X"));
    const QCommandLineOption arg(QStringLiteral("arg"),
                                 QStringLiteral("One plugin argument, e.g. --arg=--render.grid.enable=0; repeat "
                                                "for more."),
                                 QStringLiteral("TEXT"));
    const QCommandLineOption size(QStringLiteral("size"),
                                  QStringLiteral("Window size in pixels (default: the viewer's preferred size)."),
                                  QStringLiteral("WxH"));
    const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                        QStringLiteral("Write the first fully rendered frame of the window to "
                                                       "FILE.png and exit."),
                                        QStringLiteral("FILE.png"));
    const QCommandLineOption timeout(QStringLiteral("timeout"),
                                     QStringLiteral("Seconds to wait for the screenshot's frame (default 60)."),
                                     QStringLiteral("S"));
    parser.addOptions({plugin, theme, dpr, arg, size, screenshot, timeout});
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The file to preview."));

    const auto fail = [&result](const QString &error) {
        result.error = error;
        return result;
    };
    if (!parser.parse(arguments))
        return fail(parser.errorText());
    if (parser.isSet(help)) {
        result.help = true;
        result.helpText = parser.helpText();
        return result;
    }

    PreviewArgs &args = result.args;
    const QStringList files = parser.positionalArguments();
    if (files.size() != 1)
        return fail(files.isEmpty() ? QStringLiteral("no FILE given") : QStringLiteral("only one FILE at a time"));
    args.file = files.first();
    args.plugin = parser.value(plugin);
    args.pluginArgs = parser.values(arg);
    args.screenshot = parser.value(screenshot);

    if (parser.isSet(theme) && !previewtheme::fromName(parser.value(theme), &args.theme))
        return fail(QStringLiteral("--theme takes light or dark, not \"%1\"").arg(parser.value(theme)));
    if (parser.isSet(dpr)) {
        bool ok = false;
        args.dpr = parser.value(dpr).toDouble(&ok);
        if (!ok || !(args.dpr > 0) || args.dpr > 16)
            return fail(QStringLiteral("--dpr takes a number above 0 and up to 16, not \"%1\"").arg(parser.value(dpr)));
    }
    if (parser.isSet(size) && !parseSize(parser.value(size), &args.size))
        return fail(QStringLiteral("--size takes WIDTHxHEIGHT in pixels, like 800x600, not \"%1\"")
                        .arg(parser.value(size)));
    if (parser.isSet(timeout)) {
        bool ok = false;
        args.timeoutSeconds = parser.value(timeout).toInt(&ok);
        if (!ok || args.timeoutSeconds < 1)
            return fail(QStringLiteral("--timeout takes a whole number of seconds, not \"%1\"")
                            .arg(parser.value(timeout)));
    }
    if (parser.isSet(screenshot) && args.screenshot.isEmpty())
        return fail(QStringLiteral("--screenshot needs a file name"));
    return result;
}
