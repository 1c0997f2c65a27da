#include "solidpane.h"

#include "f3dwidget.h"
#include "guardclient.h"
#include "host/dllpath.h"
#include "host/viewoptions.h"
#include "inipath.h"
#include "panestyle.h"
#include "scaling.h"
#include "settingslayers.h"
#include "sidebarwnd.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPalette>
#include <QSettings>
#include <QShortcut>

namespace {

const QString sidebarVisibleKey = QStringLiteral("sidebar_visible");

// Process-wide, used on the GUI thread only: the host shows the settings
// failure once, however many viewers then fail to write the same file.
bool settingsFailureShown = false;

} // namespace

SolidPane::SolidPane(QWidget *parent, GuardClient *guards)
    : ViewerBase(parent), m_guards(guards ? guards : new GuardClient(this))
{
    qDebug() << "[SolidPane]" << this;
    // The file beside the plugin, with the user's own over it where that one
    // cannot be written.
    m_settings = settingslayers::open(settingslayers::layersFor(getIniPath()), this);
    // Written to a temporary file and renamed: a crash or a full disk never
    // leaves half a file, and the key bindings already there survive.
    m_settings->setAtomicSyncRequired(true);
    m_sidebarVisible = m_settings->value(sidebarVisibleKey, true).toBool();
    m_shortcutMap.load(*m_settings);
    // Started with the first viewer, so that no file waits for it.
    m_guards->configure(guardsettings::read(*m_settings, guardsettings::programIn(skimo::getDLLPath())));
}

SolidPane::~SolidPane()
{
    if (m_settings) {
        m_settings->setValue(sidebarVisibleKey, m_sidebarVisible);
        if (m_f3dWidget && m_loaded)
            saveDisplayIni();
        m_settings->sync();
        if (m_settings->status() != QSettings::NoError)
            qDebug() << "[SolidPane]" << "Failed to save settings:" << m_settings->fileName();
    }
    // Placed in the host's tool area the button is no longer ours by parent
    // link, and would stay there, dead, after the viewer; so would its stretch.
    if (m_sidebarButton && m_sidebarButton->parent() != this)
        delete m_sidebarButton;
    if (m_toolLayout && m_toolStretch) {
        const int index = m_toolLayout->indexOf(m_toolStretch);
        if (index >= 0)
            delete m_toolLayout->takeAt(index);
    }
    qDebug() << "[SolidPane]" << "~" << this;
}

QString SolidPane::name() const
{
    return QStringLiteral("solidpane");
}

QSize SolidPane::getContentSize() const
{
    return panestyle::contentSize(optionRatio());
}

double SolidPane::optionRatio() const
{
    return options() ? options()->dpr() : 0.0;
}

QString SolidPane::getIniPath() const
{
    const QString folder =
        inipath::chooseFolder(skimo::getDLLPath(), QCoreApplication::applicationDirPath(), QDir::tempPath());
    return inipath::fileIn(folder, name() + QStringLiteral(".ini"));
}

void SolidPane::loadImpl(QBoxLayout *contentLayout, QHBoxLayout *toolLayout)
{
    m_f3dWidget = new F3DWidget(this, m_guards);
    m_f3dWidget->setShortcutMap(&m_shortcutMap);

    const QStringList arguments = pluginArguments();
    m_overriddenKeys.clear();

    QString up = F3DWidget::parseUpDirectionFromArgs(arguments);
    if (up.isEmpty())
        up = m_settings->value(QStringLiteral("camera_up_direction"), QStringLiteral("+Y")).toString();
    if (up.isEmpty())
        up = QStringLiteral("+Y");
    m_f3dWidget->setInitialUpDirection(up);

    initSidebar();

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_f3dWidget, 0);
    row->addWidget(m_sidebar, 0);
    // Without a layout from the host the viewer's own main layout holds the row.
    (contentLayout ? contentLayout : static_cast<QBoxLayout *>(layout()))->addLayout(row);

    // A file that is not shown leaves nothing to control: the sidebar and its
    // button go, and the user's choice of the sidebar stays for the next preview.
    const auto hideControls = [this] {
        m_loadFailed = true;
        m_sidebar->setEnabled(false);
        m_sidebar->hide();
        if (m_sidebarButton)
            m_sidebarButton->hide();
    };
    connect(m_f3dWidget, &F3DWidget::sigLoadFailed, this, hideControls);

    // The files the host may show next are judged once this one is shown.
    if (options())
        m_f3dWidget->setAdjacentFiles(options()->property(QStringLiteral("adjacent_files")).toStringList());
    const QString path = options() ? options()->path() : QString();
    if (!m_f3dWidget->load(path, arguments)) {
        hideControls();
        emit sigCommand(LoadState, LoadFailed);
        return;
    }
    // Nothing to control until the model is in: the load's end enables it.
    m_sidebar->setEnabled(false);
    if (toolLayout) {
        toolLayout->addStretch(0);
        m_toolLayout = toolLayout;
        m_toolStretch = toolLayout->itemAt(toolLayout->count() - 1);
        toolLayout->addWidget(m_sidebarButton);
    } else {
        m_sidebarButton->hide();
    }
    syncSidebar(false);
    updateTheme(options() ? options()->theme() : 0);
    updateDPR(optionRatio());
    emit sigCommand(LoadState, LoadSucceeded);
}

QStringList SolidPane::pluginArguments() const
{
    return options() ? options()->property(QStringLiteral("plugin_cmd")).toStringList() : QStringList();
}

void SolidPane::initSidebar()
{
    m_sidebar = new SidebarWnd(this);
    m_sidebarButton = new QToolButton(this);
    m_loaded = false;
    m_sidebar->setShortcutMap(&m_shortcutMap);

    const QString keys = m_shortcutMap.text(shortcut::ToggleSidebar);
    m_sidebarButton->setToolTip(keys.isEmpty() ? QStringLiteral("Sidebar") : QStringLiteral("Sidebar (%1)").arg(keys));
    m_sidebarButton->setAutoRaise(true);
    m_sidebarButton->setFocusPolicy(Qt::NoFocus);

    if (m_shortcutMap.isBound(shortcut::ToggleSidebar)) {
        m_sidebarShortcut = new QShortcut(m_shortcutMap.sequence(shortcut::ToggleSidebar), this);
        m_sidebarShortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(m_sidebarShortcut, &QShortcut::activated, this, &SolidPane::toggleSidebar);
    }
    connect(m_sidebarButton, &QToolButton::clicked, this, &SolidPane::toggleSidebar);

    connectView();
    connectSidebar();
    setSidebarVisible(m_sidebarVisible, false);
}

void SolidPane::flushSettings(bool userChoice)
{
    m_settings->sync();
    // Every later write fails the same way: said once. What is in the file stays.
    if (m_settings->status() == QSettings::NoError)
        return;
    if (!m_settingsFailureLogged) {
        m_settingsFailureLogged = true;
        qDebug() << "[SolidPane]" << "Failed to save settings:" << m_settings->fileName();
    }
    // Writes the viewer makes on its own (while loading, say) are no news to the user.
    if (!userChoice || settingsFailureShown)
        return;
    settingsFailureShown = true;
    emit sigCommand(ShowMessage, QStringLiteral("Failed to save settings"));
}

void SolidPane::toggleSidebar()
{
    // Gone once a load failed.
    if (m_sidebar && !m_loadFailed)
        setSidebarVisible(!m_sidebar->isVisible(), true);
}

void SolidPane::setSidebarVisible(bool visible, bool userChoice)
{
    if (!m_sidebar)
        return;
    m_sidebarVisible = visible;
    m_sidebar->setVisible(visible);
    // Each load puts back the visibility it read: writing the file again
    // would only cost the step to the next file its milliseconds.
    if (!userChoice && m_settings->value(sidebarVisibleKey).toString() == QVariant(visible).toString())
        return;
    m_settings->setValue(sidebarVisibleKey, visible);
    flushSettings(userChoice);
}

void SolidPane::updateDPR(double ratio)
{
    ratio = scaling::effective(ratio);
    if (m_sidebar)
        m_sidebar->updateDPR(ratio);
    if (m_sidebarButton) {
        const int button = panestyle::toggleButtonSide(ratio);
        const int icon = panestyle::toggleIconSide(ratio);
        m_sidebarButton->setFixedSize(button, button);
        m_sidebarButton->setIconSize(QSize(icon, icon));
    }
    if (m_f3dWidget)
        m_f3dWidget->setUIScale(ratio);
}

void SolidPane::updateTheme(int)
{
    const QPalette palette = QGuiApplication::palette();
    if (m_sidebarButton) {
        const QIcon icon = panestyle::iconFromSvg(
            panestyle::sidebarIconSvg(palette.color(QPalette::ButtonText)), scaling::effective(optionRatio()));
        m_sidebarButton->setIcon(icon);
        m_sidebarButton->setText(icon.isNull() ? QStringLiteral("SB") : QString());
    }
    if (m_f3dWidget)
        m_f3dWidget->setOption(QStringLiteral("render.background.color"),
                               panestyle::backgroundColorText(palette.color(QPalette::Window)));
    if (m_sidebar)
        m_sidebar->updateTheme();
}

void SolidPane::onCopyTriggered()
{
    if (m_f3dWidget)
        m_f3dWidget->copyImageToClipboard();
}

void SolidPane::keyPressEvent(QKeyEvent *event)
{
    const shortcut::Action action = m_shortcutMap.resolve(shortcut::sequenceFromEvent(*event));
    switch (action) {
    case shortcut::ToggleSidebar:
        toggleSidebar();
        event->accept();
        return;
    case shortcut::ResetViewOptions:
        resetViewOptions();
        event->accept();
        return;
    case shortcut::Count:
        QWidget::keyPressEvent(event);
        return;
    default:
        if (m_f3dWidget && m_f3dWidget->triggerAction(action))
            event->accept();
        else
            QWidget::keyPressEvent(event);
    }
}
