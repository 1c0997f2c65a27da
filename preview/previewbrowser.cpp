#include "previewbrowser.h"

#include "bytenames.h"
#include "host/viewerbase.h"
#include "host/viewerplugininterface.h"
#include "pluginfile.h"
#include "previewwindow.h"

#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <memory>

namespace {

const char *const prefix = "solidpane-preview: ";

// Keys go to the new viewer's first widget that takes them (its 3D view),
// as they went to the old one's.
void focusFirstTaker(QWidget *viewer)
{
    for (QWidget *widget : viewer->findChildren<QWidget *>()) {
        if ((widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled()) {
            widget->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

// Lists on a thread of its own while the window keeps painting (a folder of
// many thousand files takes a second or more); user input waits meanwhile.
folderbrowse::Listing listInBackground(const QString &fileOrFolder, const QStringList &formats)
{
    folderbrowse::Listing listing;
    QEventLoop loop;
    std::unique_ptr<QThread> lister(
        QThread::create([&] { listing = folderbrowse::listingFor(fileOrFolder, formats); }));
    QObject::connect(lister.get(), &QThread::finished, &loop, &QEventLoop::quit);
    lister->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    lister->wait();
    return listing;
}

} // namespace

PreviewBrowser::PreviewBrowser(PreviewWindow &window, ViewerPluginInterface &factory, const PluginFile &plugin,
                               const Start &start, QTextStream &out, QTextStream &err, QObject *parent)
    : QObject(parent), m_window(window), m_factory(factory), m_plugin(plugin), m_start(start), m_out(out), m_err(err)
{
    connect(&window, &PreviewWindow::stepRequested, this, &PreviewBrowser::step);
    connect(&window, &PreviewWindow::openRequested, this, &PreviewBrowser::open);
    connect(&window, &PreviewWindow::openDialogRequested, this, &PreviewBrowser::chooseFile);
    connect(&window, &PreviewWindow::loadFinished, this, [this](bool ok) {
        if (!ok)
            m_err << prefix << "could not load " << bytenames::shown(m_shown) << Qt::endl;
    });
    connect(&window, &PreviewWindow::messageShown, this, [this](const QString &text) {
        m_err << prefix << QFileInfo(m_shown).fileName() << ": " << text << Qt::endl;
    });
    m_window.setWindowTitle(folderbrowse::windowTitle(QString(), -1, 0));
}

bool PreviewBrowser::open(const QString &fileOrFolder)
{
    const QFileInfo info(fileOrFolder);
    if (!info.exists()) {
        refuse(fileOrFolder, QStringLiteral("no such file or folder"));
        return false;
    }
    if (info.isFile() && !m_plugin.previews(fileOrFolder)) {
        refuse(fileOrFolder, QStringLiteral("the plugin does not preview this kind of file"));
        return false;
    }
    const quint64 request = ++m_requests;
    folderbrowse::Listing listing = listInBackground(fileOrFolder, m_plugin.formats());
    // A drop while listing asked for another path: that one counts.
    if (request != m_requests)
        return false;
    if (listing.index < 0) {
        refuse(fileOrFolder, QStringLiteral("no file in this folder that the plugin previews"));
        return false;
    }
    m_listing = std::move(listing);
    showCurrent();
    return true;
}

void PreviewBrowser::step(folderbrowse::Step step)
{
    const int target = folderbrowse::stepped(m_listing.index, int(m_listing.files.size()), step);
    if (target < 0 || target == m_listing.index)
        return;
    m_listing.index = target;
    // Not from inside the key event, whose receiver belongs to the viewer
    // about to go; the steps made until then land on one file.
    if (m_showQueued)
        return;
    m_showQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_showQueued = false;
        if (m_listing.files.value(m_listing.index) != m_shown)
            showCurrent();
    });
}

void PreviewBrowser::chooseFile()
{
    QStringList patterns;
    for (const QString &format : m_plugin.formats())
        patterns << QStringLiteral("*.") + format;
    const QString filter = QStringLiteral("3D files (%1);;All files (*)").arg(patterns.join(QLatin1Char(' ')));
    const QString folder = m_shown.isEmpty() ? QString() : bytenames::folderOf(m_shown);
    const QString file = QFileDialog::getOpenFileName(&m_window, QStringLiteral("Open"), folder, filter);
    if (!file.isEmpty())
        open(file);
}

QStringList PreviewBrowser::files() const
{
    return m_listing.files;
}

int PreviewBrowser::index() const
{
    return m_listing.index;
}

QString PreviewBrowser::currentFile() const
{
    return m_shown;
}

void PreviewBrowser::showCurrent()
{
    const int count = int(m_listing.files.size());
    if (m_listing.index < 0 || m_listing.index >= count)
        return;
    const QString file = m_listing.files[m_listing.index];
    // A viewer still loading or waiting for its guard goes at once; its guard
    // read is cancelled with it. Its picture stays until the next one's.
    m_window.holdPicture(m_start.holdMs);
    m_window.releaseViewer();
    m_shown = file;
    m_window.setWindowTitle(folderbrowse::windowTitle(file, m_listing.index, count));
    m_out << prefix << "showing " << bytenames::shown(file) << " (" << m_listing.index + 1 << " / " << count << ")"
          << Qt::endl;
    ViewerBase *viewer = m_factory.createViewer(m_window.viewerParent());
    if (!viewer) {
        refuse(file, QStringLiteral("the plugin made no viewer"));
        return;
    }
    m_window.hostViewer(viewer, file, m_start.theme, m_start.dpr, m_start.pluginArgs,
                        m_start.judgeAhead ? folderbrowse::adjacentFiles(m_listing) : QStringList());
    // The first viewer sizes the window when no size was given.
    if (!m_start.windowSize.isValid()) {
        m_start.windowSize = m_window.sizeForContent(viewer->getContentSize());
        m_window.resize(m_start.windowSize);
    } else if (!m_window.isVisible()) {
        m_window.resize(m_start.windowSize);
    }
    focusFirstTaker(viewer);
}

void PreviewBrowser::refuse(const QString &path, const QString &reason)
{
    m_err << prefix << bytenames::shown(path) << ": " << reason << Qt::endl;
    m_window.setStatus(QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(), reason));
}
