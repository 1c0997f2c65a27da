// The host's window around one viewer: a tool bar whose layout the viewer may
// fill, the content area, and a status line for the viewer's messages. It
// plays the host's part: fills the option record, stores the load start,
// calls loadImpl, and passes palette and screen-scale changes on.
#pragma once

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

Q_SIGNALS:
    void loadFinished(bool ok);
    void messageShown(const QString &text);

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void onCommand(int type, const QVariant &data);
    void followScreen(QScreen *screen);
    void forwardScreenRatio();
    void setStatus(const QString &text);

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
