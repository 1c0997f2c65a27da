// Sizes and colours of the sidebar: everything is derived again from one
// scale factor, and colours from the current palette.

#include "scaling.h"
#include "scenetreewidget.h"
#include "sidebarwnd.h"
#include "ui_sidebarwnd.h"

#include <QApplication>
#include <QEvent>
#include <QTabBar>

#include <algorithm>
#include <utility>

namespace {

// Every label gets the width of the widest of the texts, each measured in the
// font of the label it is paired with.
void setCommonWidth(const QList<std::pair<QLabel *, QString>> &samples)
{
    int width = 0;
    for (const auto &[label, text] : samples)
        width = std::max(width, label->fontMetrics().horizontalAdvance(text));
    for (const auto &sample : samples)
        sample.first->setFixedWidth(width);
}

// A column of captions as wide as its widest own text.
void alignCaptions(std::initializer_list<QLabel *> labels)
{
    QList<std::pair<QLabel *, QString>> samples;
    for (QLabel *label : labels)
        samples.append({label, label->text()});
    setCommonWidth(samples);
}

} // namespace

void SidebarWnd::updateDPR(double scale)
{
    scale = scaling::effective(scale);
    m_dpr = scale;
    const auto px = [scale](double k) { return scaling::scaled(k, scale); };
    Ui_SidebarWnd &ui = *m_ui;

    setFixedWidth(px(240));
    alignCaptions({ui.label_camera_up, ui.label_camera_preset});

    QFont titleFont = QApplication::font();
    titleFont.setPixelSize(px(14));
    titleFont.setWeight(QFont::Bold);
    for (QLabel *label : findChildren<QLabel *>()) {
        if (label->objectName().startsWith(QLatin1String("label_title_")))
            label->setFont(titleFont);
    }
    for (QPushButton *button : findChildren<QPushButton *>())
        button->setFixedSize(px(75), px(25));

    alignCaptions({ui.label_ani_clip, ui.label_ani_progress, ui.label_ani_speed});
    alignCaptions({ui.label_display_point_sprites, ui.label_render_antialiasing, ui.label_render_blending,
                   ui.label_render_skybox, ui.label_render_blur_coc, ui.label_render_grid_reflection,
                   ui.label_render_opacity, ui.label_inspect_coloring, ui.label_inspect_backface});
    // Fixed samples, so that the columns do not move while the values change.
    setCommonWidth({{ui.label_ani_speed_val, QStringLiteral("999.9x")},
                    {ui.label_ani_progress_val, QStringLiteral("99.9 / 99.9")}});
    setCommonWidth({{ui.label_render_grid_reflection_val, QStringLiteral("100%")},
                    {ui.label_render_blur_coc_val, QStringLiteral("100")},
                    {ui.label_render_opacity_val, QStringLiteral("100%")}});

    QFont tabFont = QApplication::font();
    tabFont.setPixelSize(px(12));
    ui.tabWidget->tabBar()->setFont(tabFont);
    ui.tabWidget->tabBar()->setMinimumHeight(px(26));

    SceneTreeWidget *tree = ui.treeWidget_scene;
    tree->setFont(tabFont);
    tree->setDpr(scale);
    tree->setIndentation(px(14));
    updateSceneTreeHeight();
    relayoutSceneTree();

    renderKeys(scale);
    updateKeysHeight();
}

void SidebarWnd::updateTheme()
{
    renderKeys(m_dpr);
    updateKeysHeight();
    m_ui->treeWidget_scene->ensureTransparentBackground();
    updateSceneTreeHeight();
    relayoutSceneTree();
}

bool SidebarWnd::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_ui->label_keys && event->type() == QEvent::Resize)
        updateKeysHeight();
    return QWidget::eventFilter(watched, event);
}
