#include "thumbnailargs.h"

#include <QCommandLineParser>

namespace {

const char description[] =
    "Renders the model INPUT into the PNG file OUTPUT, as the thumbnail a file\n"
    "manager shows: the model alone on a transparent background, seen from the\n"
    "plugin's default view with the up axis of the plugin's settings. Needs no\n"
    "display (it renders through EGL).\n"
    "\n"
    "The file is read once, by a process of its own under the guard's memory\n"
    "limit of the plugin's settings and the thumbnail time limit\n"
    "(thumbnail_time_limit_seconds, 10 s unless set: a file that hangs must not\n"
    "hold up a folder of thumbnails). A file that crashes its reader, exceeds a\n"
    "limit, cannot be read or shows nothing gets no thumbnail, and nothing is\n"
    "left behind. Prints nothing when it succeeds, unless --verbose.\n"
    "\n"
    "OUTPUT is written in place once the image is complete: a file that is\n"
    "there already (as tumbler makes it) is truncated and filled, not replaced.\n"
    "\n"
    "Exit status: 0 written; 1 refused or not rendered, with the reason on\n"
    "standard error (OUTPUT is not written); 2 bad command line.";

} // namespace

ThumbnailArgsResult parseThumbnailArgs(const QStringList &arguments)
{
    ThumbnailArgsResult result;
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(description));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption size(QStringList{QStringLiteral("s"), QStringLiteral("size")},
                                  QStringLiteral("The side in pixels the image must fit (default 128)."),
                                  QStringLiteral("N"));
    const QCommandLineOption folder(QStringLiteral("plugin-folder"),
                                    QStringLiteral("The plugin's folder, with its guard and settings file "
                                                   "(default: found from this program's folder)."),
                                    QStringLiteral("DIR"));
    const QCommandLineOption verbose(QStringLiteral("verbose"),
                                     QStringLiteral("Also print the library's log lines and what was written."));
    QCommandLineOption renderInto(QStringLiteral("render-into"),
                                  QStringLiteral("The thumbnailer's own: the child process draws into FILE."),
                                  QStringLiteral("FILE"));
    renderInto.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOptions({size, folder, verbose, renderInto});
    parser.addPositionalArgument(QStringLiteral("INPUT"), QStringLiteral("The model to render."));
    parser.addPositionalArgument(QStringLiteral("OUTPUT"), QStringLiteral("The PNG file to write."));

    const auto fail = [&result](const QString &error) {
        result.error = error;
        return result;
    };
    if (!commandline::parse(parser, help, arguments, result))
        return result;
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 2)
        return fail(QStringLiteral("needs INPUT and OUTPUT, got %1 file names").arg(positional.size()));

    ThumbnailArgs &args = result.args;
    args.input = positional[0];
    args.output = positional[1];
    args.pluginFolder = parser.value(folder);
    args.verbose = parser.isSet(verbose);
    args.renderInto = parser.value(renderInto);
    if (parser.isSet(size)) {
        bool ok = false;
        args.size = parser.value(size).toInt(&ok);
        if (!ok || args.size < 1)
            return fail(QStringLiteral("--size takes a whole number of pixels from 1 on, not \"%1\"")
                            .arg(parser.value(size)));
    }
    if (parser.isSet(folder) && args.pluginFolder.isEmpty())
        return fail(QStringLiteral("--plugin-folder needs a folder"));
    return result;
}
