/*
 * Turns the program's arguments into a checked PreviewArgs or an error text, and finds where the
 * FILE arguments stand. parsePreviewArgs declares the options, leaves the parsing to
 * commandline::parse, copies the values and then stops at the first bad value or combination. The
 * small parsers write their result only on success, so a default survives an option that was not
 * given. fileArgumentPlaces walks the raw arguments on its own but shares the option table, so
 * both must agree on which options take a value.
 */
#include "previewargs.h"

#include <QCommandLineParser>
#include <QRegularExpression>

namespace {

// Read with fromLatin1, so the text must stay within Latin-1. The option names and paths in it are
// written by hand and do not follow the table.
const char description[] =
    "Previews FILE through the solidpane viewer plugin, loaded from its plugin file\n"
    "the way the host application loads it: the file's extension must be one of\n"
    "the plugin's formats. Given a FOLDER, previews its first such file.\n"
    "\n"
    "In the window, Page Down and Page Up (or Right and Left) step to the next and\n"
    "previous file of the folder that the plugin previews, in a file manager's\n"
    "order, Home and End to the first and last; each file gets a new viewer, as the\n"
    "host application makes them. Dropping a file on the window previews it,\n"
    "Ctrl+O opens one, Ctrl+C copies the view to the clipboard. The terminal shows\n"
    "the file shown and any refusal; --verbose adds the plugin's log lines.\n"
    "\n"
    "The plugin file is the one given by --plugin, else the one beside this\n"
    "program, else the one of the install (../lib/solidpane/) or of the build\n"
    "(../plugin/) this program belongs to.\n"
    "\n"
    "With --screenshot the window is shown until its first fully rendered frame\n"
    "(the 3D view drawn and the frames that refine it done; of a playing\n"
    "animation, its first frame), which is written as PNG; then the program exits.\n"
    "\n"
    "With --each the files are previewed one after another in this process, a new\n"
    "viewer for each, as the host application makes them. Each is waited for until\n"
    "its first fully rendered frame or its message, and one tab-separated row is\n"
    "printed per file: the path, shown or refused, the milliseconds from the viewer's\n"
    "creation to the first frame with the model or to the message, and the message.\n"
    "The last line gives this process's peak resident memory.\n"
    "\n"
    "Exit status: 0 done (with --each: every file was answered); 1 the file, the\n"
    "plugin or the loading failed, or the viewer reported a message before the\n"
    "screenshot; 2 bad command line.";

struct OptionInfo
{
    // Without the leading dashes, which is also how takesValue compares it.
    const char *name;
    // Must not be empty: a QCommandLineOption without a value name is a flag and takes no value.
    const char *valueName;
    const char *help;
};

// An entry is both declared to the parser and known to takesValue, so a new option with a value
// belongs here. A flag does not: the argument after it would be skipped as its value.
const OptionInfo optionTable[] = {
    {"plugin", "PATH", "The plugin file to load."},
    {"theme", "light|dark", "Start theme: light (default) or dark. Later palette changes are passed on to the viewer."},
    {"dpr", "X",
     "Start device pixel ratio handed to the viewer (default: the screen's). Later screen changes are passed on."},
    {"arg", "TEXT", "One plugin argument, e.g. --arg=--render.grid.enable=0; repeat for more."},
    {"size", "WxH", "Window size in pixels (default: the viewer's preferred size)."},
    {"screenshot", "FILE.png", "Write the first fully rendered frame of the window to FILE.png and exit."},
    {"timeout", "S",
     "Seconds to wait for the screenshot's frame, or with --each for each file's (default 60, at most a day)."},
    {"screenshot-dir", "DIR", "With --each: write each file's frame into DIR as NNN-NAME.png."},
};

bool parseSize(const QString &text, QSize *size)
{
    // At most five digits a side, so toInt cannot overflow below. The anchors refuse signs, spaces
    // and units, as in "800x600px".
    static const QRegularExpression form(QStringLiteral("^(\\d{1,5})x(\\d{1,5})$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return false;
    const QSize parsed(match.captured(1).toInt(), match.captured(2).toInt());
    // "0x600" fits the pattern but is no window size, so zero is caught here.
    if (parsed.width() < 1 || parsed.height() < 1)
        return false;
    *size = parsed;
    return true;
}

bool parseRatio(const QString &text, double *ratio)
{
    bool ok = false;
    const double parsed = text.toDouble(&ok);
    if (!ok || !(parsed > 0) || parsed > 16)
        return false;
    *ratio = parsed;
    return true;
}

// The longest wait: a day, far inside what a timer's milliseconds hold.
constexpr int maxTimeoutSeconds = 24 * 60 * 60;

// A whole number of seconds from 1 on; longer waits than the longest get that.
bool parseSeconds(const QString &text, int *seconds)
{
    bool ok = false;
    const qlonglong parsed = text.toLongLong(&ok);
    // "0", "-5", "1.5" and empty text end here; "200000" passes and is cut to 86400.
    if (!ok || parsed < 1)
        return false;
    *seconds = int(qMin<qlonglong>(parsed, maxTimeoutSeconds));
    return true;
}

} // namespace

PreviewArgsResult parsePreviewArgs(const QStringList &arguments)
{
    PreviewArgsResult result;
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(description));
    const QCommandLineOption help = parser.addHelpOption();
    for (const OptionInfo &option : optionTable)
        parser.addOption(QCommandLineOption(QString::fromLatin1(option.name), QString::fromLatin1(option.help),
                                            QString::fromLatin1(option.valueName)));
    // The flags are declared outside the table, without a value name. In "--each a.stl" the file
    // therefore stays a FILE, for the parser and for fileArgumentPlaces alike.
    const QCommandLineOption each(QStringLiteral("each"), QStringLiteral("Preview every FILE in turn in one process."));
    parser.addOption(each);
    const QCommandLineOption verbose(QStringLiteral("verbose"), QStringLiteral("Also print the plugin's log lines."));
    parser.addOption(verbose);
    parser.addPositionalArgument(
        QStringLiteral("FILE"),
        QStringLiteral("The file or folder to preview (with --each: the files; none: open one in the window)."),
        QStringLiteral("[FILE|FOLDER]"));

    // Captures the result by reference and returns a copy of it, with whatever arguments were
    // filled in so far; a caller has to look at the error before using them.
    const auto fail = [&result](const QString &error) {
        result.error = error;
        return result;
    };
    // On false the outcome is already in the result and no option is read.
    if (!commandline::parse(parser, help, arguments, result))
        return result;

    PreviewArgs &args = result.args;
    args.each = parser.isSet(each);
    args.files = parser.positionalArguments();
    args.verbose = parser.isSet(verbose);
    args.screenshot = parser.value(QStringLiteral("screenshot"));
    // The window alone may start empty: a file is dropped or opened later.
    if (args.files.isEmpty() && (args.each || parser.isSet(QStringLiteral("screenshot"))))
        return fail(QStringLiteral("no FILE given"));
    // Two files without --each are an error rather than the second being dropped silently.
    if (args.files.size() > 1 && !args.each)
        return fail(QStringLiteral("only one FILE at a time (or --each)"));
    // value(0) gives an empty string for an empty list, where indexing would be out of range.
    args.file = args.files.value(0);
    args.screenshotDir = parser.value(QStringLiteral("screenshot-dir"));
    args.plugin = parser.value(QStringLiteral("plugin"));
    args.pluginArgs = parser.values(QStringLiteral("arg"));

    // Each check: the option, whether its value is usable, and what it takes.
    const auto refused = [&parser](const char *name, bool usable) {
        // The value parser has already run when this is called, even for an option not given. It
        // then fails on the empty text and leaves the default, which isSet keeps from being
        // reported: without --dpr the ratio stays 0.
        return parser.isSet(QString::fromLatin1(name)) && !usable;
    };
    const auto refusal = [&parser](const char *name, const char *takes) {
        return QStringLiteral("--%1 takes %2, not \"%3\"")
            .arg(QLatin1String(name), QLatin1String(takes), parser.value(QString::fromLatin1(name)));
    };
    if (refused("theme", previewtheme::fromName(parser.value(QStringLiteral("theme")), &args.theme)))
        return fail(refusal("theme", "light or dark"));
    if (refused("dpr", parseRatio(parser.value(QStringLiteral("dpr")), &args.dpr)))
        return fail(refusal("dpr", "a number above 0 and up to 16"));
    if (refused("size", parseSize(parser.value(QStringLiteral("size")), &args.size)))
        return fail(refusal("size", "WIDTHxHEIGHT in pixels, like 800x600"));
    if (refused("timeout", parseSeconds(parser.value(QStringLiteral("timeout")), &args.timeoutSeconds)))
        return fail(refusal("timeout", "a whole number of seconds from 1 on"));
    // An empty name would otherwise look like no screenshot at all, and the window would stay
    // open. After this check a non-empty name means the option was given, which the next one
    // relies on.
    if (parser.isSet(QStringLiteral("screenshot")) && args.screenshot.isEmpty())
        return fail(QStringLiteral("--screenshot needs a file name"));
    if (args.each && !args.screenshot.isEmpty())
        return fail(QStringLiteral("--each writes its frames with --screenshot-dir, not --screenshot"));
    // Tested with isSet, so that even an empty folder name is refused without --each.
    if (!args.each && parser.isSet(QStringLiteral("screenshot-dir")))
        return fail(QStringLiteral("--screenshot-dir goes with --each"));
    if (args.each && parser.isSet(QStringLiteral("screenshot-dir")) && args.screenshotDir.isEmpty())
        return fail(QStringLiteral("--screenshot-dir needs a folder"));
    return result;
}

QList<int> fileArgumentPlaces(const QStringList &arguments)
{
    // As QCommandLineParser reads them: every option of the table takes a
    // value, as the next argument or after "="; the others and the short
    // options (-h, -?) take none; after "--" all are FILEs.
    const auto takesValue = [](const QString &name) {
        for (const OptionInfo &option : optionTable)
            if (name == QLatin1String(option.name))
                return true;
        return false;
    };
    QList<int> places;
    bool onlyFiles = false;
    // Starts at 1 to pass over the program name. In "prog --theme dark a.stl" index 1 skips its
    // value at 2, and the answer is 3.
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (onlyFiles) {
            places << i;
        } else if (argument == QLatin1String("--")) {
            onlyFiles = true;
        } else if (argument.startsWith(QLatin1String("--"))) {
            // "--size=800x600" carries its value and skips nothing, while "--size 800x600" skips
            // the next argument. A single "-" falls through to the last branch and counts as a
            // FILE.
            if (!argument.contains(QLatin1Char('=')) && takesValue(argument.mid(2)))
                ++i;
        } else if (!argument.startsWith(QLatin1Char('-')) || argument.size() == 1) {
            places << i;
        }
    }
    return places;
}
