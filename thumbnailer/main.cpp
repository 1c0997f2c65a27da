// solidpane-thumbnailer: the thumbnail of one model for file managers, from
// their thumbnailer entry. A throw-away process of the file manager, it reads
// the file once, itself under the limits of the plugin's guard settings, and
// renders it headless. Never loads the plugin file. See --help.

#include "commandline.h"
#include "externalfiles.h"
#include "guardsettings.h"
#include "headlessview.h"
#include "ownlimits.h"
#include "pluginfolder.h"
#include "pointsprites.h"
#include "settingslayers.h"
#include "thumbnailargs.h"
#include "thumbnailsize.h"
#include "viewmode.h"

#include <f3d/log.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>

#include <memory>

namespace {

const char *const program = "solidpane-thumbnailer";
int fail(const QString &message, int status = 1)
{
    QTextStream(stderr) << program << ": " << message << Qt::endl;
    return status;
}

bool isStepSuffix(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("step") || suffix == QLatin1String("stp");
}

// The file as the 3D view reads it. The library opens any path by its bytes
// here, so no ASCII alias is offered.
guardprotocol::Request requestFor(const QString &file)
{
    guardprotocol::Request request;
    request.path = QFile::encodeName(file).toStdString();
    request.stepRetry = isStepSuffix(file);
    return request;
}

// The model drawn from a little farther than the 3D view's default view, to
// be framed with a margin; a model that still reaches the edge (an animated
// one whose start pose leaves the frame) is drawn from farther again. False,
// with the reason, when the library renders nothing.
bool renderWhole(HeadlessView &view, int side, QImage *rendered, QRect *bounds, QString *error)
{
    double zoom = 0.8;
    for (int attempt = 0; attempt < 3; ++attempt, zoom *= 0.6) {
        *rendered = view.render(side, zoom, error);
        if (rendered->isNull())
            return false;
        *bounds = thumbnailsize::drawnBounds(*rendered);
        if (!thumbnailsize::touchesEdge(*bounds, rendered->size()))
            break;
    }
    return true;
}

// The cache folder of the XDG rules: $XDG_CACHE_HOME when absolute, else ~/.cache.
QString userCacheFolder()
{
    const QString configured = qEnvironmentVariable("XDG_CACHE_HOME");
    return QDir::isAbsolutePath(configured) ? configured : QDir::homePath() + QStringLiteral("/.cache");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const ThumbnailArgsResult parsed = parseThumbnailArgs(QCoreApplication::arguments());
    if (parsed.help) {
        QTextStream(stdout) << parsed.helpText;
        return 0;
    }
    if (!parsed.error.isEmpty())
        return fail(parsed.error + QStringLiteral(" (see --help)"), 2);
    const ThumbnailArgs &args = parsed.args;

    // Log lines only when asked for.
    commandline::installLog(args.verbose);
    f3d::log::setVerboseLevel(args.verbose ? f3d::log::VerboseLevel::WARN : f3d::log::VerboseLevel::QUIET, true);

    const QFileInfo input(args.input);
    if (!input.isFile())
        return fail(QStringLiteral("no such file: %1").arg(args.input));
    const QString folder = args.pluginFolder.isEmpty() ? pluginfolder::find(QCoreApplication::applicationDirPath())
                                                       : QDir(args.pluginFolder).absolutePath();
    if (folder.isEmpty())
        return fail(QStringLiteral("the plugin's folder is not beside this program (looked in %1 below %2): "
                                   "install the thumbnailer with the plugin, or give --plugin-folder")
                        .arg(pluginfolder::candidates().join(QStringLiteral(", ")),
                             QCoreApplication::applicationDirPath()));

    // The library and the graphics driver keep caches below XDG_CACHE_HOME;
    // a thumbnailer writes nothing but its image (GNOME's sandbox refuses one
    // that leaves files), so the library's goes to a folder of its own,
    // removed at exit. The driver's shader cache stays where it is when the
    // user's cache folder is there already, as it is outside a sandbox: it
    // saves every later thumbnail the shader compiles.
    const QString userCache = userCacheFolder();
    if (qEnvironmentVariableIsEmpty("MESA_SHADER_CACHE_DIR") && QFileInfo(userCache).isDir())
        qputenv("MESA_SHADER_CACHE_DIR", QFile::encodeName(userCache));
    QTemporaryDir scratch(QDir::temp().filePath(QStringLiteral("solidpane-thumbnailer-XXXXXX")));
    if (!scratch.isValid())
        return fail(
            QStringLiteral("cannot make a temporary folder in %1: %2").arg(QDir::tempPath(), scratch.errorString()));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(scratch.path()));

    // The plugin's settings as the plugin reads them, never written. In
    // GNOME's sandbox the user's file is not there: the defaults alone.
    const std::unique_ptr<QSettings> settings = settingslayers::openForReading(
        settingslayers::layersFor(QDir(folder).filePath(QStringLiteral("solidpane.ini"))), scratch.path());
    const GuardSettings limits = guardsettings::read(*settings, guardsettings::programIn(folder));
    const QString up = viewmode::sanitize(
        viewmode::upDirections, settings->value(QStringLiteral("camera_up_direction"), QStringLiteral("+Y")).toString());

    // Switched off, the guard's limits do not apply here either.
    if (limits.enabled
        && !ownlimits::apply(limits.memoryLimitMiB, limits.timeLimitMs,
                             QStringLiteral("%1: %2: ").arg(QLatin1String(program), args.input), scratch.path()))
        return fail(QStringLiteral("the memory limit of %1 MiB could not be set").arg(limits.memoryLimitMiB));

    HeadlessView view;
    QString error;
    if (!view.create(up, &error))
        return fail(QStringLiteral("cannot render without a display: %1 (Mesa's EGL, the Debian package "
                                   "libegl-mesa0, renders without one)")
                        .arg(error));
    // Files it names beside itself are not there in a sandbox that shows only the file.
    const QStringList missing = externalfiles::unreadable(input.absoluteFilePath());
    const QString missingNote =
        missing.isEmpty() ? QString()
                          : QStringLiteral(" (the files it names beside itself cannot be read here: %1; a "
                                           "sandboxed thumbnailer, as GNOME's, sees only the file itself)")
                                .arg(missing.join(QStringLiteral(", ")));
    if (!view.addFirstWay(requestFor(input.absoluteFilePath()), &error))
        return fail(QStringLiteral("%1: the library could not read it: %2%3").arg(args.input, error, missingNote));
    if (!missing.isEmpty())
        QTextStream(stderr) << program << ": " << args.input << ": drawn without what it names beside itself"
                            << missingNote << Qt::endl;

    const thumbnailsize::Plan plan = thumbnailsize::plan(args.size);
    QImage rendered;
    QRect bounds;
    if (!renderWhole(view, plan.renderSide, &rendered, &bounds, &error))
        return fail(QStringLiteral("%1: not rendered: %2").arg(args.input, error));
    // Some readers give points one pixel each, and any point size is too
    // small in a large thumbnail: a cloud whose drawing is mostly gaps is
    // drawn again with sprites sized for the thumbnail.
    const HeadlessView::Counts counts = view.counts();
    if (pointsprites::countsOfPoints(counts.points, counts.cells) && pointsprites::leavesGaps(rendered, bounds)) {
        QImage withSprites;
        QRect spriteBounds;
        if (view.drawPointSprites(pointsprites::librarySize(plan.outputSide, counts.points), &error)
            && renderWhole(view, plan.renderSide, &withSprites, &spriteBounds, &error)) {
            rendered = withSprites;
            bounds = spriteBounds;
            if (args.verbose)
                QTextStream(stderr) << program << ": " << args.input << ": " << counts.points
                                    << " points drawn as sprites of "
                                    << pointsprites::diameter(plan.outputSide, counts.points) << " pixels" << Qt::endl;
        } else {
            // The points as first drawn are still a thumbnail.
            QTextStream(stderr) << program << ": " << args.input << ": point sprites not drawn: " << error << Qt::endl;
        }
    }
    // A file manager stores whatever image it gets, and shows a blank square
    // for good; without one its icon for the type stays.
    if (bounds.isNull())
        return fail(QStringLiteral("%1: nothing to draw: the file reads, but no part of it is visible%2")
                        .arg(args.input, missingNote));
    const QImage thumbnail = thumbnailsize::fit(thumbnailsize::framed(rendered, bounds, plan.outputSide), plan.outputSide);

    // Written whole or not at all: a file manager must never find half a PNG.
    QSaveFile out(args.output);
    if (!out.open(QIODevice::WriteOnly) || !thumbnail.save(&out, "PNG") || !out.commit())
        return fail(QStringLiteral("cannot write %1: %2").arg(args.output, out.errorString()));
    QTextStream(stdout) << program << ": wrote " << args.output << " (" << thumbnail.width() << "x"
                        << thumbnail.height() << ")" << Qt::endl;
    return 0;
}
