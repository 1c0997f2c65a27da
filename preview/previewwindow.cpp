#include "previewwindow.h"

#include "bytenames.h"
#include "framecapture.h"
#include "heldpicture.h"
#include "host/viewerbase.h"
#include "host/viewoptions.h"
#include "screenscale.h"

#include <QBoxLayout>
#include <QDropEvent>
#include <QEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QOpenGLWidget>
#include <QScreen>
#include <QShortcut>
#include <QWindow>

#include <algorithm>
#include <utility>

PreviewWindow::PreviewWindow(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_toolBar = new QWidget(this);
    m_toolLayout = new QHBoxLayout(m_toolBar);
    m_toolLayout->setContentsMargins(6, 2, 6, 2);
    layout->addWidget(m_toolBar);

    m_content = new QWidget(this);
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_content, 1);

    m_status = new QLabel(this);
    m_status->setContentsMargins(6, 2, 6, 2);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long refusal is cut at the window's edge rather than widening the window.
    m_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(m_status);

    // Above the content area, as the last child.
    m_held = new HeldPicture(this);
    m_content->installEventFilter(this);
    m_holdCap.setSingleShot(true);
    connect(&m_holdCap, &QTimer::timeout, this, [this] {
        dropPicture();
        deleteLeavingViewer();
    });

    auto *copy = new QShortcut(QKeySequence::Copy, this);
    connect(copy, &QShortcut::activated, this, [this] {
        if (m_viewer)
            m_viewer->onCopyTriggered();
    });
    auto *open = new QShortcut(QKeySequence::Open, this);
    connect(open, &QShortcut::activated, this, &PreviewWindow::openDialogRequested);
    setAcceptDrops(true);
}

namespace {

// The first local file or folder among the dropped URLs, or an empty text.
QString droppedPath(const QMimeData *data)
{
    if (!data || !data->hasUrls())
        return QString();
    for (const QUrl &url : data->urls())
        if (url.isLocalFile())
            return bytenames::localFile(url);
    return QString();
}

} // namespace

void PreviewWindow::keyPressEvent(QKeyEvent *event)
{
    // Here come the keys that the viewer, which sees them first, left.
    const std::optional<folderbrowse::Step> step = folderbrowse::stepForKey(event->key(), event->modifiers());
    if (!step) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    emit stepRequested(*step);
}

void PreviewWindow::dragEnterEvent(QDragEnterEvent *event)
{
    if (!droppedPath(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void PreviewWindow::dropEvent(QDropEvent *event)
{
    const QString path = droppedPath(event->mimeData());
    if (path.isEmpty())
        return;
    event->acceptProposedAction();
    emit openRequested(path);
}

PreviewWindow::~PreviewWindow()
{
    deleteLeavingViewer();
    dropPicture();
    releaseViewer();
}

void PreviewWindow::releaseViewer()
{
    deleteLeavingViewer();
    // Only a viewer that has drawn is kept a moment: one still loading may
    // have the guard busy with its file.
    if (m_viewer && m_drawn == Drawn::Framed && m_held->isVisible()) {
        m_viewer->hide();
        for (const QPointer<QWidget> &tool : std::as_const(m_viewerTools))
            if (tool)
                tool->hide();
        disconnect(m_viewer, nullptr, this, nullptr);
        for (QOpenGLWidget *view : m_viewer->findChildren<QOpenGLWidget *>())
            disconnect(view, nullptr, this, nullptr);
        m_leaving = std::exchange(m_viewer, nullptr);
        m_leavingOptions = std::move(m_options);
        m_viewerTools.clear();
        return;
    }
    // The host deletes viewers through QWidget: their destructor is not public.
    delete static_cast<QWidget *>(m_viewer.data());
    m_viewer = nullptr;
    m_options.reset();
    m_viewerTools.clear();
}

void PreviewWindow::deleteLeavingViewer()
{
    delete static_cast<QWidget *>(m_leaving.data());
    m_leaving = nullptr;
    m_leavingOptions.reset();
}

void PreviewWindow::holdPicture(int capMs)
{
    // A viewer still loading has no finished picture: steps made while a
    // picture is held keep that one, and its cap.
    if (!m_viewer || m_drawn != Drawn::Framed)
        return;
    const QImage picture = FrameCapture::pictureOnScreen(m_content);
    if (picture.isNull())
        return;
    m_held->setGeometry(m_content->geometry());
    // It stands aside in the very frame in which the next viewer shows.
    m_held->hold(picture, [this] {
        if (!m_viewer || m_viewCount < 0)
            return false;
        const QList<QOpenGLWidget *> views = m_viewer->findChildren<QOpenGLWidget *>();
        return std::any_of(views.begin(), views.end(), [this](QOpenGLWidget *view) { return viewShows(view); });
    });
    m_holdCap.start(capMs);
}

bool PreviewWindow::holdsPicture() const
{
    return m_held->isVisible();
}

void PreviewWindow::dropPicture()
{
    m_holdCap.stop();
    m_held->drop();
}

void PreviewWindow::onViewFrame(QOpenGLWidget *view)
{
    if (m_drawn == Drawn::Framed)
        return;
    if (m_held->isVisible()) {
        // The held picture painted over this frame, after the views: it
        // stood aside if the viewer showed, and then the screen shows it.
        if (m_held->takePainted()) {
            if (m_held->steppedAside())
                viewerDrawn();
            return;
        }
        // Drawn under a picture that did not paint: the picture goes, and
        // the frame that follows shows the view.
        if (viewShows(view)) {
            m_drawn = Drawn::Held;
            dropPicture();
        }
        return;
    }
    if (m_drawn == Drawn::Nothing && !viewShows(view))
        return;
    viewerDrawn();
}

bool PreviewWindow::viewShows(QOpenGLWidget *view) const
{
    // Its model, drawn in more than one colour; or what the viewer reported
    // instead, which it shows over its background.
    return view->isVisible() && view->isValid()
        && (m_outcomeReported || FrameCapture::swappedFrameHasContent(view));
}

void PreviewWindow::viewerDrawn()
{
    dropPicture();
    if (m_drawn != Drawn::Framed && m_loadSucceeded && !m_outcomeReported)
        setStatus(QStringLiteral("Loaded %1").arg(QFileInfo(m_file).fileName()));
    m_drawn = Drawn::Framed;
    emit viewerFramed();
    // Not from inside the frame that showed the next viewer.
    if (m_leaving)
        QTimer::singleShot(0, this, &PreviewWindow::deleteLeavingViewer);
}

bool PreviewWindow::event(QEvent *event)
{
    if (event->type() == QEvent::UpdateRequest && m_held->isVisible() && m_drawn == Drawn::Nothing
        && !m_firstFrameDeferred) {
        // The next viewer's first frame would be drawn under the held picture,
        // unseen: what the viewer has queued (its load, say) goes first, so
        // that its first frame may already show its model.
        m_firstFrameDeferred = true;
        QTimer::singleShot(0, this, [this] {
            QEvent request(QEvent::UpdateRequest);
            this->event(&request);
        });
        return true;
    }
    // A frame of a 3D view alone repaints no widget, so the held picture over
    // it would not look; made part of the frame, it paints after the view.
    if (event->type() == QEvent::UpdateRequest && m_held->isVisible() && !m_held->steppedAside() && m_viewer) {
        for (QOpenGLWidget *view : m_viewer->findChildren<QOpenGLWidget *>())
            if (view->isVisible())
                m_held->update(QRect(m_held->mapFrom(this, view->mapTo(this, QPoint(0, 0))), view->size()));
    }
    return QWidget::event(event);
}

bool PreviewWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_content && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        m_held->setGeometry(m_content->geometry());
    return QWidget::eventFilter(watched, event);
}

QWidget *PreviewWindow::viewerParent() const
{
    return m_content;
}

ViewerBase *PreviewWindow::viewer() const
{
    return m_viewer;
}

QSize PreviewWindow::sizeForContent(const QSize &content) const
{
    const QSize wanted(content.width(), content.height() + m_toolBar->sizeHint().height() + m_status->sizeHint().height());
    const QScreen *shownOn = screen();
    return shownOn ? wanted.boundedTo(shownOn->availableGeometry().size()) : wanted;
}

QString PreviewWindow::statusText() const
{
    return m_status->text();
}

void PreviewWindow::hostViewer(ViewerBase *viewer, const QString &file, previewtheme::Theme theme, double dpr,
                               const QStringList &pluginArgs, const QStringList &adjacentFiles)
{
    m_viewer = viewer;
    m_viewCount = -1;
    m_loadAnswered = m_loadSucceeded = m_outcomeReported = m_firstFrameDeferred = false;
    m_drawn = Drawn::Nothing;
    m_file = file;
    m_options = std::make_unique<ViewOptions>();
    ViewOptionsPrivate *record = m_options->record();
    const QFileInfo info(file);
    record->path = info.absoluteFilePath();
    record->suffix = info.suffix().toLower();
    record->fileSize = info.size();
    record->theme = theme;
    record->dpr = dpr > 0 ? dpr : screenscale::ratioOf(this);
    if (!pluginArgs.isEmpty())
        record->properties.insert(QStringLiteral("plugin_cmd"), pluginArgs);
    if (!adjacentFiles.isEmpty())
        record->properties.insert(QStringLiteral("adjacent_files"), adjacentFiles);

    connect(viewer, &ViewerBase::sigCommand, this, &PreviewWindow::onCommand);
    m_contentLayout->addWidget(viewer);
    setStatus(QStringLiteral("Reading %1").arg(info.fileName()));

    ViewerBasePrivate *base = skimo::ViewerAccess::record(viewer);
    base->options = m_options.get();
    base->loadStart = skimo::monotonicNanoseconds();
    // The viewer fills its own main layout; the tool bar's layout takes its tools.
    const int toolsBefore = m_toolLayout->count();
    skimo::ViewerAccess::load(viewer, base->layout, m_toolLayout);
    for (int i = toolsBefore; i < m_toolLayout->count(); ++i)
        if (QWidget *tool = m_toolLayout->itemAt(i)->widget())
            m_viewerTools.append(tool);

    // The views the viewer made: their frames tell when it has drawn what it shows.
    const QList<QOpenGLWidget *> views = viewer->findChildren<QOpenGLWidget *>();
    for (QOpenGLWidget *view : views)
        connect(view, &QOpenGLWidget::frameSwapped, this, [this, view] { onViewFrame(view); });
    m_viewCount = int(views.size());
    if (m_loadAnswered && m_viewCount == 0)
        viewerDrawn();
}

void PreviewWindow::onCommand(int type, const QVariant &data)
{
    if (type == ViewerBase::LoadState) {
        // A load that succeeded has only begun: the file is read until the
        // viewer shows its model or what it reports instead.
        const bool ok = data.toInt() == ViewerBase::LoadSucceeded;
        if (!ok)
            setStatus(refusalText(QString()));
        m_loadAnswered = true;
        m_loadSucceeded = ok;
        m_outcomeReported = m_outcomeReported || !ok;
        // Without a 3D view the widgets show the outcome as they paint.
        if (m_viewCount == 0 && m_drawn != Drawn::Framed)
            viewerDrawn();
        emit loadFinished(ok);
    } else if (type == ViewerBase::ShowMessage) {
        const QString text = data.toString();
        // What ends the reading in place of a model is its refusal.
        setStatus(m_drawn == Drawn::Framed || m_outcomeReported ? text : refusalText(text));
        m_outcomeReported = true;
        emit messageShown(text);
    }
}

QString PreviewWindow::refusalText(const QString &message) const
{
    const QString text = QStringLiteral("Could not load %1").arg(QFileInfo(m_file).fileName());
    return message.isEmpty() ? text : text + QStringLiteral(": ") + message;
}

void PreviewWindow::setStatus(const QString &text)
{
    m_status->setText(text);
}

void PreviewWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::PaletteChange || !m_viewer || !m_options)
        return;
    const previewtheme::Theme theme = previewtheme::themeOf(palette());
    m_options->record()->theme = theme;
    m_viewer->updateTheme(theme);
}

void PreviewWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    QWindow *window = windowHandle();
    if (!window || m_screenConnection)
        return;
    m_screenConnection = connect(window, &QWindow::screenChanged, this, [this](QScreen *screen) {
        followScreen(screen);
        forwardScreenRatio();
    });
    followScreen(window->screen());
}

void PreviewWindow::followScreen(QScreen *screen)
{
    disconnect(m_dpiConnection);
    if (screen)
        m_dpiConnection = connect(screen, &QScreen::logicalDotsPerInchChanged, this, &PreviewWindow::forwardScreenRatio);
}

void PreviewWindow::forwardScreenRatio()
{
    if (!m_viewer || !m_options || !windowHandle())
        return;
    const double ratio = screenscale::ratioOf(this);
    if (qFuzzyCompare(ratio, m_options->record()->dpr))
        return;
    m_options->record()->dpr = ratio;
    m_viewer->updateDPR(ratio);
}
