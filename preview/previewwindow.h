// The host's window around one viewer: a tool bar whose layout the viewer may
// fill, the content area, and a status line for the viewer's messages. It
// plays the host's part: fills the option record, stores the load start,
// calls loadImpl, and passes palette and screen-scale changes on. What the
// user asks of the host itself (the step keys the viewer leaves, a dropped
// file, Ctrl+O) it reports as signals. Between two viewers it can keep the
// old one's picture up until the new one has drawn its model.
#pragma once

#include "folderbrowse.h"
#include "previewtheme.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <memory>

class HeldPicture;
class QHBoxLayout;
class QLabel;
class QOpenGLWidget;
class QScreen;
class QVBoxLayout;
class ViewerBase;
class ViewOptions;

class PreviewWindow : public QWidget
{
    Q_OBJECT

public:
    explicit PreviewWindow(QWidget *parent = nullptr);
    // Deletes the viewer before the option record it reads.
    ~PreviewWindow() override;

    // The parent for the viewer that the plugin creates.
    QWidget *viewerParent() const;

    // Takes the viewer over and starts its loading; sigCommand load states
    // arrive as loadFinished. A `dpr` not above 0 stands for the screen's ratio
    // (screenscale::ratioOf).
    // `adjacentFiles`, the files a step goes to next (the next first), go
    // into the option record as "adjacent_files" so the viewer may judge them
    // ahead; none leaves the key out.
    void hostViewer(ViewerBase *viewer, const QString &file, previewtheme::Theme theme, double dpr,
                    const QStringList &pluginArgs, const QStringList &adjacentFiles = {});
    ViewerBase *viewer() const;
    // Deletes the viewer as the host does when the user moves on, and its
    // option record after it; the window can then host the next one. A viewer
    // whose picture is held goes off screen at once and is deleted once the
    // next one has drawn (or the hold ends), so that its teardown does not
    // hold the next file up.
    void releaseViewer();
    // Keeps the content area's picture on screen over the next viewer until
    // that viewer has drawn its model (or the failure or message it reported),
    // for `capMs` at most. Call before releasing the viewer shown. Only a
    // viewer that has drawn so is held; while a picture is held it stays, cap
    // and all.
    void holdPicture(int capMs);
    // Whether an earlier viewer's picture stands over the content area.
    bool holdsPicture() const;
    // The window size that gives the content area `content`, at most the
    // screen's available area.
    QSize sizeForContent(const QSize &content) const;
    QString statusText() const;
    void setStatus(const QString &text);

Q_SIGNALS:
    void loadFinished(bool ok);
    // The hosted viewer's first frame with its model (or with what it reported
    // instead) is on screen, no held picture over it.
    void viewerFramed();
    void messageShown(const QString &text);
    // A step key that the viewer did not take.
    void stepRequested(folderbrowse::Step step);
    // A local file or folder dropped on the window.
    void openRequested(const QString &path);
    // Ctrl+O.
    void openDialogRequested();

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void onCommand(int type, const QVariant &data);
    void onViewFrame(QOpenGLWidget *view);
    bool viewShows(QOpenGLWidget *view) const;
    void viewerDrawn();
    // The status line's one wording for a file not shown, with the viewer's message if any.
    QString refusalText(const QString &message) const;
    void dropPicture();
    void deleteLeavingViewer();
    void followScreen(QScreen *screen);
    void forwardScreenRatio();

    QWidget *m_toolBar = nullptr;
    QHBoxLayout *m_toolLayout = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_contentLayout = nullptr;
    QLabel *m_status = nullptr;
    HeldPicture *m_held = nullptr; // the picture held over the content area
    QTimer m_holdCap;
    QPointer<ViewerBase> m_viewer;
    int m_viewCount = -1;            // the viewer's 3D views; -1 until loadImpl has made them
    bool m_loadAnswered = false;     // the viewer sent its load state
    bool m_loadSucceeded = false;    // ... and it said the file is being shown
    bool m_outcomeReported = false;  // a failure or a message, shown in place of the model
    bool m_firstFrameDeferred = false; // the viewer's first frame under a held picture waited a turn
    // How far the viewer is: nothing drawn yet, drawn under the held picture, on screen.
    enum class Drawn { Nothing, Held, Framed };
    Drawn m_drawn = Drawn::Nothing;
    std::unique_ptr<ViewOptions> m_options;
    QList<QPointer<QWidget>> m_viewerTools; // what the viewer put into the tool bar
    // The viewer stepped away from, off screen until the next one has drawn.
    QPointer<ViewerBase> m_leaving;
    std::unique_ptr<ViewOptions> m_leavingOptions;
    QString m_file;
    QMetaObject::Connection m_screenConnection;
    QMetaObject::Connection m_dpiConnection;
};
