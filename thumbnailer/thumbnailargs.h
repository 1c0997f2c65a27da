// The thumbnailer's command line, as a file manager's thumbnailer entry runs
// it: the size, the model and the PNG to write.
#pragma once

#include "commandline.h"

#include <QString>
#include <QStringList>

struct ThumbnailArgs
{
    int size = 128;       // the side the image must fit
    QString input;        // the model
    QString output;       // the PNG to write
    QString pluginFolder; // empty: found from the program's own folder
    bool verbose = false; // the library's and the guard's log lines too
    // Set only in the process the thumbnailer runs to read and draw: the
    // image goes there, and the supervising thumbnailer writes OUTPUT.
    QString renderInto;
};

struct ThumbnailArgsResult : commandline::Outcome
{
    ThumbnailArgs args;
};

// `arguments` includes the program name first, as QCoreApplication gives it.
ThumbnailArgsResult parseThumbnailArgs(const QStringList &arguments);
