// What the 3D view says in place of a model: "Loading NAME" once a wait is
// long enough to notice (with its seconds once it is long), or why the file
// is not shown. The panel stands on the colour the view's background has.
#pragma once

#include "loadrefusal.h"

#include <QColor>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

class StatusPanel;
class QWidget;

class LoadStatus : public QObject
{
    Q_OBJECT

public:
    // The panel, made when first needed, is a child of `view`.
    explicit LoadStatus(QWidget *view);

    // Hides what was said and names the file spoken of from now on; the user
    // waits from here.
    void setFile(const QString &path);
    // The refusal is this load's last word: the loading text neither hides
    // nor covers it.
    void showRefusal(const LoadRefusal &refusal);
    void hide();
    // The loading text comes after a short wait, so that a fast file never flashes it.
    void expectWait();
    void endWait();
    void setBackground(const QColor &colour);

private:
    enum class Status { None, Loading, Refused };

    void showLoadingText();
    void showPanel(const QString &title, const QString &message);

    QWidget *m_view;
    StatusPanel *m_panel = nullptr;
    Status m_status = Status::None;
    QColor m_background;
    QString m_fileName;
    QElapsedTimer m_clock; // since the load began
    QTimer m_delay;
    QTimer m_secondsTimer;
};
