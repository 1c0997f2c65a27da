// The preview host's command line: the file to preview, the plugin file, the
// start values of the option record, the window size and the screenshot mode.
#pragma once

#include "previewtheme.h"

#include <QSize>
#include <QString>
#include <QStringList>

struct PreviewArgs
{
    QString file;              // the first of `files`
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
};

struct PreviewArgsResult
{
    PreviewArgs args;
    bool help = false;
    QString helpText;
    QString error; // empty when the command line is usable
};

// `arguments` includes the program name first, as QCoreApplication gives it.
PreviewArgsResult parsePreviewArgs(const QStringList &arguments);
