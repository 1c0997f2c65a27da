// The host's window around one viewer: a tool bar whose layout the viewer may
// fill, the content area, and a status line for the viewer's messages. It
// plays the host's part: fills the option record, stores the load start,
// calls loadImpl, and passes palette and screen-scale changes on. What the
// user asks of the host itself (the step keys the viewer leaves, a dropped
// file, Ctrl+O) it reports as signals.
#pragma once

#include "folderbrowse.h"
#include "previewtheme.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>

class QHBoxLayout;
class QLabel;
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
    // arrive as loadFinished. A `dpr` not above 0 stands for the screen's ratio.
    void hostViewer(ViewerBase *viewer, const QString &file, previewtheme::Theme theme, double dpr,
                    const QStringList &pluginArgs);
    ViewerBase *viewer() const;
    // Deletes the viewer as the host does when the user moves on, and its
    // option record after it; the window can then host the next one.
    void releaseViewer();
    // The window size that gives the content area `content`.
    QSize sizeForContent(const QSize &content) const;
    QString statusText() const;
    void setStatus(const QString &text);

Q_SIGNALS:
    void loadFinished(bool ok);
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
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void onCommand(int type, const QVariant &data);
    void followScreen(QScreen *screen);
    void forwardScreenRatio();

    QWidget *m_toolBar = nullptr;
    QHBoxLayout *m_toolLayout = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_contentLayout = nullptr;
    QLabel *m_status = nullptr;
    QPointer<ViewerBase> m_viewer;
    std::unique_ptr<ViewOptions> m_options;
    QString m_file;
    QMetaObject::Connection m_screenConnection;
    QMetaObject::Connection m_dpiConnection;
};
