// solidpane-thumbnailer: the thumbnail of one model for file managers, from
// their thumbnailer entry. It runs itself once more to read and draw the
// file (renderchild.h), under the limits of the plugin's settings, and
// supervises that process (supervisor.h). Never loads the plugin file. See --help.

#include "commandline.h"
#include "renderchild.h"
#include "supervisor.h"
#include "thumbnailargs.h"
#include "thumbnailmessages.h"

#include <f3d/log.h>

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const ThumbnailArgsResult parsed = parseThumbnailArgs(QCoreApplication::arguments());
    if (parsed.help) {
        QTextStream(stdout) << parsed.helpText;
        return 0;
    }
    if (!parsed.error.isEmpty()) {
        thumbnailmessages::say(parsed.error + QStringLiteral(" (see --help)"));
        return 2;
    }
    // Log lines only when asked for.
    commandline::installLog(parsed.args.verbose);
    if (parsed.args.renderInto.isEmpty())
        return supervisor::run(parsed.args);
    f3d::log::setVerboseLevel(parsed.args.verbose ? f3d::log::VerboseLevel::WARN : f3d::log::VerboseLevel::QUIET,
                              true);
    return renderchild::run(parsed.args);
}
