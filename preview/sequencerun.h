// The preview host's sequence mode: previews files one after another in one
// process, a new viewer for each as the host application makes them, and
// prints a row per file with what the user got and how long it took.
#pragma once

#include <QString>
#include <QStringList>

class PluginFile;
class PreviewWindow;
class QTextStream;
class ViewerPluginInterface;
struct PreviewArgs;

namespace sequencerun {

// What became of one file.
struct Row
{
    QString path;
    bool shown = false;
    qint64 ms = -1; // from the viewer's creation to its first frame or the message
    QString message;
};

// The row as printed: path, "shown" or "refused", milliseconds, message,
// separated by tabs (tabs and line ends inside a field become spaces).
QString formatRow(const Row &row);
// The last line: the process's peak resident memory in MiB.
QString formatPeak(quint64 bytes);
// The file a frame is written to: NNN-NAME.png in `folder`, NNN from 1 on.
QString screenshotPath(const QString &folder, int index, const QString &file);

// Runs the files of `args` through `factory` in `window` (shown first), writing
// the rows and the last line to `out`. Answers the exit status: 0 once every
// file was answered, 1 when the screenshot folder cannot be made.
int run(PreviewWindow &window, ViewerPluginInterface &factory, const PluginFile &plugin, const PreviewArgs &args,
        QTextStream &out);

} // namespace sequencerun
