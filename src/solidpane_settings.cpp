// SolidPane: the display choices kept in the settings file, and the resets of
// the sidebar's option groups.

#include "solidpane.h"

#include "displaysettings.h"
#include "f3dwidget.h"

#include <QSettings>

namespace {
const QString upDirectionKey = QStringLiteral("camera_up_direction");
} // namespace

void SolidPane::applyStoredDisplayOptions()
{
    for (const auto &[option, value] : displaysettings::valuesAtLoad(*m_settings))
        m_f3dWidget->setOption(option, value);
}

void SolidPane::saveDisplayIni()
{
    if (!m_settings || !m_f3dWidget)
        return;
    const auto option = [this](const QString &name) { return m_f3dWidget->getOption(name); };
    for (const auto &[key, value] : displaysettings::valuesToSave(option, m_f3dWidget->upDirection(), m_overriddenKeys))
        m_settings->setValue(key, value);
}

namespace {

// Sets a group's options to their defaults and, for the stored ones, takes them
// out of the overrides and writes their stored defaults (without flushing).
void applyGroup(displaysettings::Group group, F3DWidget &view, QSet<QString> &overridden, QSettings *settings)
{
    const QList<displaysettings::GroupDefault> rows = displaysettings::groupDefaults(group);
    for (const displaysettings::GroupDefault &row : rows)
        view.setOption(QString::fromLatin1(row.option), QString::fromLatin1(row.text));
    for (const displaysettings::GroupDefault &row : rows)
        if (row.key)
            overridden.remove(QString::fromLatin1(row.key));
    if (!settings)
        return;
    for (const displaysettings::GroupDefault &row : rows)
        if (row.key)
            settings->setValue(QString::fromLatin1(row.key), row.stored());
}

} // namespace

void SolidPane::applyDefaultDisplayOptions()
{
    if (m_f3dWidget)
        applyGroup(displaysettings::Group::Display, *m_f3dWidget, m_overriddenKeys, m_settings);
}

void SolidPane::applyDefaultRenderOptions()
{
    if (m_f3dWidget)
        applyGroup(displaysettings::Group::Render, *m_f3dWidget, m_overriddenKeys, m_settings);
}

void SolidPane::applyDefaultInspectOptions()
{
    if (!m_f3dWidget)
        return;
    for (const displaysettings::GroupDefault &row : displaysettings::groupDefaults(displaysettings::Group::Inspect))
        m_f3dWidget->setOption(QString::fromLatin1(row.option), QString::fromLatin1(row.text));
}

void SolidPane::resetDisplayOptions()
{
    if (!m_f3dWidget || !m_loaded)
        return;
    applyDefaultDisplayOptions();
    flushSettings();
    syncSidebar(false);
    m_f3dWidget->update();
}

void SolidPane::resetRenderOptions()
{
    if (!m_f3dWidget || !m_loaded)
        return;
    applyDefaultRenderOptions();
    flushSettings();
    syncSidebar(false);
    m_f3dWidget->update();
}

void SolidPane::resetInspectOptions()
{
    if (!m_f3dWidget || !m_loaded)
        return;
    applyDefaultInspectOptions();
    syncSidebar(false);
    m_f3dWidget->update();
}

void SolidPane::resetSceneHierarchy()
{
    if (!m_f3dWidget || !m_loaded)
        return;
    m_f3dWidget->resetSceneVisibility();
    refreshSceneHierarchy();
    m_f3dWidget->update();
}

void SolidPane::resetViewOptions()
{
    if (!m_f3dWidget || !m_loaded)
        return;
    applyDefaultDisplayOptions();
    applyDefaultRenderOptions();
    applyDefaultInspectOptions();
    // Switching the projection moves the camera to keep the picture's scale: a
    // view that was never orthographic has nothing to switch back, and stays.
    if (m_f3dWidget->getOption(QStringLiteral("scene.camera.orthographic")).toBool())
        setBoolOption("scene.camera.orthographic", false);
    const bool applied = m_f3dWidget->resetCameraAndUpDirection(QStringLiteral("+Y"));
    const QString currentUp = m_f3dWidget->upDirection();

    // A failed reset keeps an up direction that came from the arguments out of the file.
    const bool upWasOverridden = m_overriddenKeys.contains(upDirectionKey);
    m_overriddenKeys.clear();
    if (!applied && currentUp != QLatin1String("+Y") && upWasOverridden) {
        m_overriddenKeys.insert(upDirectionKey);
        if (m_settings)
            flushSettings();
    } else if (m_settings) {
        m_settings->setValue(upDirectionKey, currentUp);
        flushSettings();
    }
    syncSidebar(false);
    refreshSceneHierarchy();
    m_f3dWidget->update();
}
