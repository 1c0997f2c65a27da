#include "supervisor.h"

#include "readerexit.h"
#include "guardprotocol.h"
#include "outputfile.h"
#include "platform/platform.h"
#include "pluginfolder.h"
#include "thumbnailmessages.h"
#include "thumbnailsettings.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

namespace supervisor {

namespace {

using thumbnailmessages::refuse;
using thumbnailmessages::say;

// Set by a request to end (a file manager that gives up on a thumbnail): the
// child is ended and the scratch folder removed before this process ends.
volatile std::sig_atomic_t endRequested = 0;

void requestEnd(int)
{
    endRequested = 1;
}

void catchEndRequests()
{
    for (const int signal : {SIGTERM, SIGINT})
        std::signal(signal, &requestEnd);
#ifdef SIGHUP
    std::signal(SIGHUP, &requestEnd);
#endif
}

// The cache folder of the XDG rules: $XDG_CACHE_HOME when absolute, else ~/.cache.
QString userCacheFolder()
{
    const QString configured = qEnvironmentVariable("XDG_CACHE_HOME");
    return QDir::isAbsolutePath(configured) ? configured : QDir::homePath() + QStringLiteral("/.cache");
}

// The library and the graphics driver keep caches below XDG_CACHE_HOME; a
// thumbnailer writes nothing but its image (GNOME's sandbox refuses one that
// leaves files), so the library's goes to the scratch folder. The driver's
// shader cache stays where it is when the user's cache folder is there
// already, as it is outside a sandbox: it saves every later thumbnail the
// shader compiles.
QProcessEnvironment childEnvironment(const QString &scratch)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString userCache = userCacheFolder();
    if (!environment.contains(QStringLiteral("MESA_SHADER_CACHE_DIR")) && QFileInfo(userCache).isDir())
        environment.insert(QStringLiteral("MESA_SHADER_CACHE_DIR"), userCache);
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), scratch);
    return environment;
}

enum class Ending { Finished, TimedOut, EndRequested };

// Waits for `child` up to `timeLimitMs`, ending it on the time limit or on a
// request to end this process.
Ending waitFor(QProcess &child, int timeLimitMs)
{
    const QDeadlineTimer deadline(timeLimitMs);
    while (!child.waitForFinished(20)) {
        if (child.state() == QProcess::NotRunning)
            break;
        if (endRequested || deadline.hasExpired()) {
            child.kill();
            child.waitForFinished(-1);
            return endRequested ? Ending::EndRequested : Ending::TimedOut;
        }
    }
    return Ending::Finished;
}

// What a child that did not finish its image left to say, as the reason.
QString reasonOfEnd(const QProcess &child, qint64 memoryLimitMiB, bool verbose)
{
    const LoadRefusal refusal = refusalOnExit(child.exitStatus(), child.exitCode(), memoryLimitMiB);
    const QString how = describeGuardExit(child.exitStatus(), child.exitCode(), memoryLimitMiB);
    if (verbose)
        say(QStringLiteral("the drawing process %1").arg(how));
    if (refusal.cause == LoadRefusal::Cause::GuardUnavailable)
        return QStringLiteral("its drawing process was %1 from outside").arg(how);
    if (child.exitStatus() == QProcess::NormalExit && child.exitCode() != guardprotocol::memoryExitCode)
        return QStringLiteral("its drawing process %1").arg(how);
    return thumbnailmessages::textOf(refusal);
}

// Starts the program again to read and draw `args.input` into `image`, as a
// child that ends with this process. False, having said why, when it cannot.
bool startChild(QProcess &child, const ThumbnailArgs &args, const QString &image, const QString &scratch)
{
    QStringList arguments = {QStringLiteral("--plugin-folder"), args.pluginFolder, QStringLiteral("--render-into"), image};
    if (args.verbose)
        arguments << QStringLiteral("--verbose");
    arguments << QStringLiteral("--size") << QString::number(args.size) << QStringLiteral("--") << args.input
              << args.output;
    child.setProcessEnvironment(childEnvironment(scratch));
    // Under --verbose everything it prints; else only its reasons: readers
    // print progress on standard output.
    if (args.verbose) {
        child.setProcessChannelMode(QProcess::ForwardedChannels);
    } else {
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.setStandardOutputFile(QProcess::nullDevice());
    }
    child.setStandardInputFile(QProcess::nullDevice());
    const qint64 parent = QCoreApplication::applicationPid();
    child.setChildProcessModifier([parent] { platform::endWithParent(static_cast<unsigned long>(parent)); });
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (child.waitForStarted(-1))
        return true;
    say(QStringLiteral("cannot start its drawing process: %1").arg(child.errorString()));
    return false;
}

// The child's image into the client's output file; false, having said why, when it cannot.
bool deliver(const QString &image, const QString &output)
{
    QFile drawn(image);
    QString error;
    if (drawn.open(QIODevice::ReadOnly) && outputfile::writeInPlace(output, drawn.readAll(), &error))
        return true;
    say(QStringLiteral("cannot write %1: %2").arg(output, error.isEmpty() ? drawn.errorString() : error));
    return false;
}

} // namespace

int run(const ThumbnailArgs &given)
{
    ThumbnailArgs args = given;
    if (!QFileInfo(args.input).isFile()) {
        refuse(args.input, LoadRefusal{LoadRefusal::Cause::Missing, QString(), 0}.userText());
        return 1;
    }
    args.pluginFolder = args.pluginFolder.isEmpty() ? pluginfolder::find(QCoreApplication::applicationDirPath())
                                                    : QDir(args.pluginFolder).absolutePath();
    if (args.pluginFolder.isEmpty()) {
        say(QStringLiteral("the plugin's folder is not beside this program (looked in %1 below %2): install the "
                           "thumbnailer with the plugin, or give --plugin-folder")
                .arg(pluginfolder::candidates().join(QStringLiteral(", ")), QCoreApplication::applicationDirPath()));
        return 1;
    }
    catchEndRequests();
    const QTemporaryDir scratch(QDir::temp().filePath(QStringLiteral("solidpane-thumbnailer-XXXXXX")));
    if (!scratch.isValid()) {
        say(QStringLiteral("cannot make a temporary folder in %1: %2").arg(QDir::tempPath(), scratch.errorString()));
        return 1;
    }
    const thumbnailsettings::Settings settings = thumbnailsettings::readFor(args.pluginFolder, scratch.path());
    if (args.verbose)
        for (const QString &line : settings.adjusted)
            say(line);

    const QString image = scratch.filePath(QStringLiteral("thumbnail.png"));
    QProcess child;
    if (!startChild(child, args, image, scratch.path()))
        return 1;
    switch (waitFor(child, settings.timeLimitMs)) {
    case Ending::EndRequested:
        say(QStringLiteral("%1: ended before the thumbnail was drawn").arg(args.input));
        return 1;
    case Ending::TimedOut:
        refuse(args.input,
               thumbnailmessages::textOf(LoadRefusal{LoadRefusal::Cause::TimeLimit, QString(), settings.timeLimitMs}));
        return 1;
    case Ending::Finished:
        break;
    }
    if (child.exitStatus() == QProcess::NormalExit && child.exitCode() == 1)
        return 1; // it said why
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        refuse(args.input, reasonOfEnd(child, settings.memoryLimitMiB, args.verbose));
        return 1;
    }
    if (!deliver(image, args.output))
        return 1;
    if (args.verbose)
        say(QStringLiteral("wrote %1").arg(args.output));
    return 0;
}

} // namespace supervisor
