// The Keys page of the sidebar: rendering the reference card into its label
// and keeping the label as tall as the card.

#include "contrast.h"
#include "keyspage.h"
#include "sidebarwnd.h"
#include "ui_sidebarwnd.h"

#include <QKeySequence>
#include <QLayout>
#include <QScrollBar>

namespace {

// A widget without a layout takes no width from the text, so it counts as 0.
int horizontalMargins(const QWidget *widget)
{
    const QLayout *layout = widget->layout();
    if (!layout)
        return 0;
    const QMargins margins = layout->contentsMargins();
    return margins.left() + margins.right();
}

} // namespace

void SidebarWnd::initKeys()
{
    QLabel *label = m_ui->label_keys;
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
    label->setTextFormat(Qt::RichText);
    // eventFilter() answers a resize with updateKeysHeight(), because a new width wraps the text
    // differently and changes the height it needs.
    label->installEventFilter(this); // resizes re-measure the page
}

void SidebarWnd::setShortcutMap(const shortcut::Map *map)
{
    // Stored because later renders for a new scale or theme read it again. It is still null when
    // the constructor renders the page for the first time.
    m_shortcuts = map;
    renderKeys(m_dpr);
    updateKeysHeight();
}

void SidebarWnd::renderKeys(double scale)
{
    // The page stands on the sidebar's own background; some palettes give the
    // roles it uses colours too faint to read there.
    const QPalette &colours = palette();
    const auto readable = [&colours](QPalette::ColorRole role) {
        return contrast::readableOn(colours.color(role), colours.color(QPalette::Window)).name();
    };
    const keyspage::Colours page{readable(QPalette::Text), readable(QPalette::Link),
                                 readable(QPalette::PlaceholderText), readable(QPalette::Mid)};
    const QString copyKeys = QKeySequence(QKeySequence::Copy).toString(QKeySequence::NativeText);
    m_ui->label_keys->setText(
        keyspage::html(keyspage::sizesFor(scale), page, keyspage::keyboardSections(m_shortcuts, copyKeys)));
}

void SidebarWnd::updateKeysHeight()
{
    QLabel *label = m_ui->label_keys;
    int width = label->width();
    // A hidden label has no dependable width yet, so it is estimated from the sidebar's width, the
    // scroll bar and the margins of the three nested containers.
    if (!label->isVisible() || width <= 0) {
        const int margins = horizontalMargins(m_ui->scrollAreaWidgetContents_keys)
            + horizontalMargins(m_ui->widget_grp_keys) + horizontalMargins(m_ui->widget_keys_content);
        width = keyspage::fallbackTextWidth(minimumWidth(), this->width(), m_dpr,
                                            m_ui->scrollArea_keys->verticalScrollBar()->sizeHint().width(),
                                            margins);
    }
    const int height = m_keysHeight.height(label->text(), label->font(), width);
    // Setting the height can resize the label and lead back here through eventFilter(). Skipping
    // an equal value ends that loop.
    if (height != label->minimumHeight())
        label->setMinimumHeight(height);
}
