// What the programs that come with the plugin (the preview host, the
// thumbnailer) share on the command line: the parse with its --help and
// errors, and a terminal that shows the log lines only when asked for.
#pragma once

#include <QString>
#include <QStringList>

class QCommandLineOption;
class QCommandLineParser;

namespace commandline {

// How a parse ended, besides the values the program reads from the parser.
struct Outcome
{
    bool help = false;
    QString helpText;
    QString error; // empty when the command line is usable
};

// Parses `arguments` (the program name first); false when the program is
// done with them: `outcome` then holds the help text or the error.
bool parse(QCommandLineParser &parser, const QCommandLineOption &help, const QStringList &arguments,
           Outcome &outcome);

// Debug and information lines (the plugin's, Qt's) reach standard error only
// when `verbose`; warnings and worse always do.
void installLog(bool verbose);

} // namespace commandline
