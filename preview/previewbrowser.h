// The preview host as a desktop tool: shows a file or the files of a folder
// in one window, one viewer at a time, a new viewer for each file as the host
// application makes them; steps on the window's step keys, opens dropped
// files and the file dialog's choice, and prints what the user needs to know.
#pragma once

#include "folderbrowse.h"
#include "previewtheme.h"

#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>

class PluginFile;
class PreviewWindow;
class QTextStream;
class ViewerPluginInterface;

class PreviewBrowser : public QObject
{
    Q_OBJECT

public:
    // What every viewer gets (the start theme and ratio and the plugin
    // arguments), and the window's size: invalid for the first viewer's
    // preferred size. With `judgeAhead` each viewer is told the files a step
    // goes to next. A step keeps the file shown on screen until the next one
    // has drawn its model, for `holdMs` at most: the wait after which the 3D
    // view says "Loading NAME", so that a wait long enough to explain is
    // explained and a shorter one goes from picture to picture.
    struct Start
    {
        previewtheme::Theme theme = previewtheme::Light;
        double dpr = 0;
        QStringList pluginArgs;
        QSize windowSize;
        bool judgeAhead = true;
        int holdMs = 400;
    };

    // `out` takes what is shown, `err` the refusals.
    PreviewBrowser(PreviewWindow &window, ViewerPluginInterface &factory, const PluginFile &plugin,
                   const Start &start, QTextStream &out, QTextStream &err, QObject *parent = nullptr);

    // Waits for a folder still being listed.
    ~PreviewBrowser() override;

    // Shows a file, with its folder to step through, or a folder from its
    // first file. The folder is listed on a thread of its own while the event
    // loop goes on (painting, input, another open); the file is shown from the
    // event loop once the listing is in. `opened` follows once for each call.
    // A path the plugin does not preview is refused and leaves the current
    // file shown; an open that a later one overtook while it listed shows
    // nothing.
    void open(const QString &fileOrFolder);
    // Moves to another file of the listing. The viewer is replaced from the
    // event loop, at once and without waiting for the current load; steps
    // made before that count from the file last stepped to.
    void step(folderbrowse::Step step);
    // Asks for a file with the file dialog and opens it.
    void chooseFile();

    QStringList files() const;
    int index() const;
    QString currentFile() const;

Q_SIGNALS:
    // An open has ended; `shown`: with a new file shown.
    void opened(bool shown);

private:
    void takeListing(quint64 request, const QString &fileOrFolder, folderbrowse::Listing listing);
    void showCurrent();
    void refuse(const QString &path, const QString &reason);

    PreviewWindow &m_window;
    ViewerPluginInterface &m_factory;
    const PluginFile &m_plugin;
    Start m_start;
    QTextStream &m_out;
    QTextStream &m_err;
    folderbrowse::Listing m_listing;
    QString m_shown; // the file of the hosted viewer
    bool m_showQueued = false;
    quint64 m_requests = 0; // opens asked for, the last one counts
};
