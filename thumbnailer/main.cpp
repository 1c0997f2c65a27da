// solidpane-thumbnailer: the thumbnail of one model for file managers, from
// their thumbnailer entry. The guard reads the file first, in a process of its
// own under the limits of the plugin's settings; only a file it read is added
// here, the way it read it, and rendered headless. Never loads the plugin file.
// See --help.

#include "commandline.h"
#include "guardclient.h"
#include "headlessview.h"
#include "pluginfolder.h"
#include "thumbnailargs.h"
#include "thumbnailsize.h"
#include "viewmode.h"

#include <f3d/log.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QTextStream>

#include <optional>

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

// The file as the 3D view asks the guard for it. The library opens any path
// by its bytes here, so no ASCII alias is offered.
GuardJob jobFor(const QString &file)
{
    GuardJob job;
    job.file = file;
    job.request.path = QFile::encodeName(file).toStdString();
    job.request.stepRetry = isStepSuffix(file);
    return job;
}

// The guard's verdict on the job; the guard reads while `meanwhile` runs.
template <typename Meanwhile> GuardVerdict readThroughGuard(const GuardJob &job, Meanwhile &&meanwhile)
{
    QEventLoop loop;
    std::optional<GuardVerdict> verdict;
    GuardClient::instance().request(job, &loop, [&](const GuardVerdict &answer) {
        verdict = answer;
        loop.quit();
    });
    meanwhile();
    if (!verdict)
        loop.exec();
    if (!verdict) {
        // The loop ended without an answer (the application is quitting).
        GuardVerdict none;
        none.refusal.cause = LoadRefusal::Cause::GuardUnavailable;
        none.refusal.detail = QStringLiteral("no verdict came");
        return none;
    }
    return *verdict;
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

    // The guard client's lines only when asked for.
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

    // Read, never written: the settings belong to the plugin.
    const QSettings settings(QDir(folder).filePath(QStringLiteral("solidpane.ini")), QSettings::IniFormat);
    GuardClient::instance().configure(guardsettings::read(settings, guardsettings::programIn(folder)));
    const QString up = viewmode::sanitize(
        viewmode::upDirections, settings.value(QStringLiteral("camera_up_direction"), QStringLiteral("+Y")).toString());

    const GuardJob job = jobFor(input.absoluteFilePath());
    HeadlessView view;
    QString error;
    bool created = false;
    // The engine is made while the guard reads.
    const GuardVerdict verdict = readThroughGuard(job, [&] { created = view.create(up, &error); });
    if (verdict.kind == GuardVerdict::Kind::Refused)
        return fail(QStringLiteral("%1: %2").arg(args.input, verdict.refusal.logText()));
    if (!created)
        return fail(QStringLiteral("cannot render without a display: %1 (Mesa's EGL, the Debian package "
                                   "libegl-mesa0, renders without one)")
                        .arg(error));
    const bool added = verdict.kind == GuardVerdict::Kind::Read ? view.add(job.request, verdict.way, &error)
                                                                : view.addFirstWay(job.request, &error);
    if (!added)
        return fail(QStringLiteral("%1: the library could not read it: %2").arg(args.input, error));

    const thumbnailsize::Plan plan = thumbnailsize::plan(args.size);
    const QImage rendered = view.render(plan.renderSide, &error);
    if (rendered.isNull())
        return fail(QStringLiteral("%1: not rendered: %2").arg(args.input, error));
    const QImage thumbnail = thumbnailsize::fit(rendered, plan.outputSide);

    // Written whole or not at all: a file manager must never find half a PNG.
    QSaveFile out(args.output);
    if (!out.open(QIODevice::WriteOnly) || !thumbnail.save(&out, "PNG") || !out.commit())
        return fail(QStringLiteral("cannot write %1: %2").arg(args.output, out.errorString()));
    QTextStream(stdout) << program << ": wrote " << args.output << " (" << thumbnail.width() << "x"
                        << thumbnail.height() << ")" << Qt::endl;
    return 0;
}
