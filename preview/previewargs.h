// The preview host's command line: the file or folder to preview, the plugin
// file, the start values of the option record, the window size, the
// screenshot and sequence modes and how much is printed.
#pragma once

#include "commandline.h"
#include "previewtheme.h"

#include <QSize>
#include <QString>
#include <QStringList>

struct PreviewArgs
{
    QString file;              // the first of `files`: a file or a folder; empty: none yet
    QStringList files;         // more than one only with --each
    bool each = false;         // preview `files` one after another and print a row each
    QString screenshotDir;     // with --each: where each frame is written
    QString plugin;            // empty: the default lookup
    previewtheme::Theme theme = previewtheme::Light;
    double dpr = 0;            // 0: the screen's ratio
    QStringList pluginArgs;    // "plugin_cmd" of the option record
    QSize size;                // invalid: the viewer's preferred content size
    QString screenshot;        // PNG to write; empty: interactive
    int timeoutSeconds = 60;   // for the screenshot
    bool verbose = false;      // the plugin's log lines too
};

struct PreviewArgsResult : commandline::Outcome
{
    PreviewArgs args;
};

// `arguments` includes the program name first, as QCoreApplication gives it.
PreviewArgsResult parsePreviewArgs(const QStringList &arguments);

// The places of the FILE arguments in `arguments` (the program name first):
// neither an option nor an option's value. On Linux the host reads those from
// their bytes, as file names are.
QList<int> fileArgumentPlaces(const QStringList &arguments);
