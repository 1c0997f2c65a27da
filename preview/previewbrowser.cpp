#include "previewbrowser.h"

#include "bytenames.h"
#include "host/viewerbase.h"
#include "host/viewerplugininterface.h"
#include "pluginfile.h"
#include "previewwindow.h"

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

PreviewBrowser::~PreviewBrowser()
{
    // The listing threads are this object's children: each ends before it goes.
    for (QThread *lister : findChildren<QThread *>(QString(), Qt::FindDirectChildrenOnly))
        lister->wait();
}

void PreviewBrowser::open(const QString &fileOrFolder)
{
    const QFileInfo info(fileOrFolder);
    if (!info.exists()) {
        refuse(fileOrFolder, QStringLiteral("no such file or folder"));
        emit opened(false);
        return;
    }
    if (info.isFile() && !m_plugin.previews(fileOrFolder)) {
        refuse(fileOrFolder, QStringLiteral("the plugin does not preview this kind of file"));
        emit opened(false);
        return;
    }
    // A folder of many thousand files takes a second or more to list.
    const quint64 request = ++m_requests;
    const auto listing = std::make_shared<folderbrowse::Listing>();
    QThread *lister = QThread::create([listing, fileOrFolder, formats = m_plugin.formats()] {
        *listing = folderbrowse::listingFor(fileOrFolder, formats);
    });
    lister->setParent(this);
    connect(lister, &QThread::finished, this, [this, lister, listing, request, fileOrFolder] {
        lister->wait();
        lister->deleteLater();
        takeListing(request, fileOrFolder, std::move(*listing));
    });
    lister->start();
}

void PreviewBrowser::takeListing(quint64 request, const QString &fileOrFolder, folderbrowse::Listing listing)
{
    // Another open came while this one listed: that one counts.
    if (request != m_requests) {
        emit opened(false);
        return;
    }
    if (listing.index < 0) {
        refuse(fileOrFolder, QStringLiteral("no file in this folder that the plugin previews"));
        emit opened(false);
        return;
    }
    m_listing = std::move(listing);
    showCurrent();
    emit opened(true);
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
