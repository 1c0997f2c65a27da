#include "commandline.h"

#include <QCommandLineParser>
#include <QTextStream>

namespace commandline {

namespace {

// Set once, before the log has any lines to print.
bool verboseLog = false;

void printLog(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (!verboseLog && (type == QtDebugMsg || type == QtInfoMsg))
        return;
    QTextStream(stderr) << message << Qt::endl;
}

} // namespace

bool parse(QCommandLineParser &parser, const QCommandLineOption &help, const QStringList &arguments,
           Outcome &outcome)
{
    if (!parser.parse(arguments)) {
        outcome.error = parser.errorText();
        return false;
    }
    if (parser.isSet(help)) {
        outcome.help = true;
        outcome.helpText = parser.helpText();
        return false;
    }
    return true;
}

void installLog(bool verbose)
{
    verboseLog = verbose;
    qInstallMessageHandler(printLog);
}

} // namespace commandline
