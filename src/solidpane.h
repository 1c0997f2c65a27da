// The viewer handed to the host: it lays out the 3D view and the sidebar, puts
// the sidebar toggle into the host's tool area, keeps the settings file and the
// key bindings, connects every sidebar control to the view, starts loading the
// file and answers the host's calls.
#pragma once

#include "host/viewerbase.h"
#include "shortcut.h"

#include <QBoxLayout>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QToolButton>

class F3DWidget;
class GuardClient;
class QSettings;
class QShortcut;
class SidebarWnd;

class SolidPane : public ViewerBase
{
    Q_OBJECT

public:
    // `guards`: the plugin's guard client, shared by its viewers. A viewer
    // made without one keeps a client of its own.
    explicit SolidPane(QWidget *parent = nullptr, GuardClient *guards = nullptr);

    QString name() const override;
    QSize getContentSize() const override;
    void onCopyTriggered() override;
    void updateDPR(double ratio) override;
    void updateTheme(int theme) override;

protected:
    ~SolidPane() override;

    void loadImpl(QBoxLayout *contentLayout, QHBoxLayout *toolLayout) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void initSidebar();
    void connectView();
    void connectSidebar();
    void connectAnimationControls();
    void connectCameraControls();
    // Each option control sets its engine option; those the settings file mirrors are stored too.
    void connectOptionControls();
    // `userChoice`: the user toggled it, rather than the viewer restoring it.
    void setSidebarVisible(bool visible, bool userChoice);
    void toggleSidebar();
    QString getIniPath() const;
    // The option record's device pixel ratio, or 0 without a record.
    double optionRatio() const;
    QStringList pluginArguments() const;

    // Settings
    // Writes the file out. A failure is logged once per viewer; the host shows
    // "Failed to save settings" once per process, and only for a user's choice.
    void flushSettings(bool userChoice = true);
    void saveDisplayIni();
    void applyStoredDisplayOptions();

    // Wiring
    void onLoadFinished();
    void onOptionChanged(shortcut::Action action);
    // Sets an option that the settings file mirrors and stores `stored` under its key.
    void setStoredOption(const char *option, const QString &value, const QVariant &stored, bool flush = true);
    void syncSidebar(bool save);
    void refreshSceneHierarchy();
    void setBoolOption(const char *name, bool value);
    void applyDefaultDisplayOptions();
    void applyDefaultRenderOptions();
    void applyDefaultInspectOptions();
    void resetDisplayOptions();
    void resetRenderOptions();
    void resetInspectOptions();
    void resetSceneHierarchy();
    void resetViewOptions();

    QSettings *m_settings = nullptr;
    // Guarded: once in the host's tool area the button is the host's child,
    // and the host may delete it first.
    QPointer<QToolButton> m_sidebarButton;
    // The stretch put before the button in the host's tool layout, taken out
    // with the button; the layout is the host's and may go first.
    QPointer<QBoxLayout> m_toolLayout;
    QLayoutItem *m_toolStretch = nullptr;
    SidebarWnd *m_sidebar = nullptr;
    GuardClient *m_guards = nullptr;
    F3DWidget *m_f3dWidget = nullptr;
    QShortcut *m_sidebarShortcut = nullptr;
    shortcut::Map m_shortcutMap;
    QSet<QString> m_overriddenKeys;
    bool m_sidebarVisible = true;
    bool m_loaded = false;
    bool m_loadFailed = false;
    bool m_settingsFailureLogged = false;
};
