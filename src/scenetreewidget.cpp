#include "scenetreewidget.h"

#include "scaling.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cmath>

namespace {

using scaling::scaled;

// Solid transparent Base and Window in every colour group; leaves a palette that
// already has them alone, so that re-applying it raises no further change event.
void applyTransparentPalette(QWidget *widget)
{
    QPalette palette = widget->palette();
    const QColor transparent(Qt::transparent);
    if (palette.color(QPalette::Base) == transparent && palette.color(QPalette::Window) == transparent)
        return;
    const QBrush brush(transparent, Qt::SolidPattern);
    palette.setBrush(QPalette::Base, brush);
    palette.setBrush(QPalette::Window, brush);
    widget->setPalette(palette);
}

QStyle *styleFor(const QWidget *widget)
{
    return widget ? widget->style() : QApplication::style();
}

bool hasCheckBox(const QStyleOptionViewItem &option, const QModelIndex &index)
{
    return (option.features & QStyleOptionViewItem::HasCheckIndicator)
        && index.data(Qt::CheckStateRole).isValid();
}

} // namespace

// Draws each row's check box through the style, its text beside it on one line,
// and toggles the check state only for clicks near the box itself.
class SceneCheckDelegate : public QStyledItemDelegate
{
public:
    explicit SceneCheckDelegate(QObject *parent) : QStyledItemDelegate(parent) {}
    ~SceneCheckDelegate() override = default;

    void setDpr(double dpr) { m_dpr = dpr; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    struct IndicatorGeometry
    {
        QRect indicatorRect; // hit testing, text placement and size
        QRect paintRect;     // handed to the style to draw the box
    };
    IndicatorGeometry indicatorGeometry(const QStyle *style, const QStyleOptionViewItem &option,
                                        const QWidget *widget) const;
    int px(double k) const { return scaled(k, m_dpr); }

    double m_dpr = 1.0;
};

SceneCheckDelegate::IndicatorGeometry SceneCheckDelegate::indicatorGeometry(
    const QStyle *style, const QStyleOptionViewItem &option, const QWidget *widget) const
{
    const QRect base = option.rect.width() > 0 && option.rect.height() > 0
        ? option.rect
        : QRect(0, 0, px(200), px(24));

    QStyleOptionButton button;
    static_cast<QStyleOption &>(button) = option;
    button.rect = base;
    button.text.clear();
    QRect r1 = style->subElementRect(QStyle::SE_CheckBoxIndicator, &button, widget);
    button.rect = r1;
    const QRect r2 = style->subElementRect(QStyle::SE_CheckBoxIndicator, &button, widget);

    // A style that places the indicator inside whatever rectangle it is given is
    // asked where; the box then goes to the row's left, vertically centred.
    if (r2 == r1) {
        r1.moveTo(base.left() + px(2), base.top() + (base.height() - r1.height()) / 2);
        return {r1, r1};
    }
    return {r1, base};
}

void SceneCheckDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    if (!hasCheckBox(opt, index)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }

    const QWidget *widget = opt.widget;
    const QStyle *style = styleFor(widget);
    const IndicatorGeometry geometry = indicatorGeometry(style, opt, widget);

    QStyleOptionButton button;
    static_cast<QStyleOption &>(button) = opt;
    button.rect = geometry.paintRect;
    button.state = opt.state & (QStyle::State_Enabled | QStyle::State_MouseOver | QStyle::State_Active);
    const auto checkState = Qt::CheckState(index.data(Qt::CheckStateRole).toInt());
    button.state |= checkState == Qt::Checked         ? QStyle::State_On
                  : checkState == Qt::PartiallyChecked ? QStyle::State_NoChange
                                                       : QStyle::State_Off;
    // The tree's own Base and Window are transparent, and styles fill and outline
    // the box with them: it takes the colours of what surrounds the tree instead.
    if (widget && widget->parentWidget()) {
        const QPalette &around = widget->parentWidget()->palette();
        button.palette.setBrush(QPalette::Base, around.base());
        button.palette.setBrush(QPalette::Window, around.window());
    }
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &button, painter, widget);

    QRect textRect = opt.rect;
    textRect.setLeft(geometry.indicatorRect.right() + 1 + px(6));
    if (textRect.width() <= 0)
        return;

    painter->save();
    painter->setFont(opt.font);
    const QPalette &palette = widget ? widget->palette() : opt.palette;
    const QPalette::ColorGroup group =
        (opt.state & QStyle::State_Enabled) ? QPalette::Active : QPalette::Disabled;
    painter->setPen(palette.color(group, QPalette::WindowText));
    const QString text = QFontMetrics(opt.font).elidedText(
        SceneTreeWidget::singleLineText(opt.text), Qt::ElideRight, textRect.width());
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    painter->restore();
}

QSize SceneCheckDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    if (!hasCheckBox(opt, index))
        return QStyledItemDelegate::sizeHint(option, index);

    const QWidget *widget = opt.widget;
    const QStyle *style = styleFor(widget);
    QSize size;
    const QVariant hint = index.data(Qt::SizeHintRole);
    if (hint.isValid()) {
        size = hint.toSize();
    } else {
        QStyleOptionViewItem textOption = opt;
        textOption.text = SceneTreeWidget::singleLineText(opt.text);
        size = style->sizeFromContents(QStyle::CT_ItemViewItem, &textOption, QSize(), widget);
    }
    const QRect indicator = indicatorGeometry(style, opt, widget).indicatorRect;
    const int height = std::max(size.height(), std::max(indicator.height(), px(16)) + px(6));
    return QSize(size.width() + indicator.width() + px(8), height);
}

bool SceneCheckDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                     const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (!model)
        return false;
    const Qt::ItemFlags flags = model->flags(index);
    if (!(flags & Qt::ItemIsEnabled) || !(flags & Qt::ItemIsUserCheckable))
        return false;
    const QVariant state = index.data(Qt::CheckStateRole);
    if (!state.isValid())
        return false;
    const Qt::CheckState next = Qt::CheckState(state.toInt()) == Qt::Checked ? Qt::Unchecked : Qt::Checked;

    switch (event->type()) {
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        QRect hit = indicatorGeometry(styleFor(opt.widget), opt, opt.widget)
                        .indicatorRect.adjusted(-px(4), -px(3), px(4), px(3));
        hit.setLeft(std::max(hit.left(), opt.rect.left()));
        if (!hit.contains(mouse->position().toPoint()))
            return false;
        // The double click's own event is swallowed so that the row does not
        // expand or collapse under a quick second click on its box.
        if (event->type() == QEvent::MouseButtonDblClick)
            return true;
        return model->setData(index, next, Qt::CheckStateRole);
    }
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent *>(event)->key() != Qt::Key_Select)
            return false;
        return model->setData(index, next, Qt::CheckStateRole);
    default:
        return false;
    }
}

SceneTreeWidget::SceneTreeWidget(QWidget *parent) : QTreeWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFrameStyle(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(false);
    setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_Hover, false);
    viewport()->setAutoFillBackground(false);
    ensureTransparentBackground();

    m_delegate = new SceneCheckDelegate(this);
    m_delegate->setDpr(m_dpr);
    setItemDelegate(m_delegate);
}

SceneTreeWidget::~SceneTreeWidget() = default;

void SceneTreeWidget::setDpr(double dpr)
{
    m_dpr = scaling::effective(dpr);
    m_delegate->setDpr(m_dpr);
}

void SceneTreeWidget::setTargetHeight(int height)
{
    m_targetHeight = std::max(0, height);
    setFixedHeight(m_targetHeight);
    updateGeometry();
}

void SceneTreeWidget::ensureTransparentBackground()
{
    if (m_applyingPalette)
        return;
    m_applyingPalette = true;
    applyTransparentPalette(this);
    applyTransparentPalette(viewport());
    m_applyingPalette = false;
}

QSize SceneTreeWidget::sizeHint() const
{
    return QSize(QAbstractScrollArea::sizeHint().width(), m_targetHeight);
}

QSize SceneTreeWidget::minimumSizeHint() const
{
    return QSize(QAbstractScrollArea::minimumSizeHint().width(), m_targetHeight);
}

void SceneTreeWidget::changeEvent(QEvent *event)
{
    QTreeWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        ensureTransparentBackground();
}

void SceneTreeWidget::drawRow(QPainter *painter, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    opt.state &= ~(QStyle::State_Selected | QStyle::State_MouseOver | QStyle::State_HasFocus);
    QTreeWidget::drawRow(painter, opt, index);
}

QPolygonF SceneTreeWidget::branchTriangle(const QRect &branchRect, int indentation, double dpr,
                                          bool expanded)
{
    const int ind = std::max(1, indentation);
    const QRect box(branchRect.right() - ind + 1, branchRect.top(), ind, branchRect.height());
    const QPointF c = QRectF(box).center();
    const double d = dpr * 3.0;
    const double e = 0.45 * d;
    const double f = 0.65 * d;
    QPolygonF triangle;
    if (expanded)
        triangle << QPointF(c.x() - d, c.y() - e) << QPointF(c.x() + d, c.y() - e) << QPointF(c.x(), c.y() + f);
    else
        triangle << QPointF(c.x() - e, c.y() - d) << QPointF(c.x() - e, c.y() + d) << QPointF(c.x() + f, c.y());
    return triangle;
}

void SceneTreeWidget::drawBranches(QPainter *painter, const QRect &rect, const QModelIndex &index) const
{
    if (!model() || !model()->hasChildren(index))
        return;

    QPainterPath path;
    path.addPolygon(branchTriangle(rect, indentation(), m_dpr, isExpanded(index)));
    path.closeSubpath();

    QColor colour = palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                    QPalette::WindowText);
    colour.setAlpha(int(std::lround(colour.alpha() * 0.72)));

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QBrush(colour, Qt::SolidPattern));
    painter->drawPath(path);
    painter->restore();
}

QString SceneTreeWidget::singleLineText(const QString &text)
{
    QString line = text;
    for (QChar &ch : line) {
        if (ch == QLatin1Char('\r') || ch == QLatin1Char('\n') || ch == QChar::LineSeparator
            || ch == QChar::ParagraphSeparator)
            ch = QLatin1Char(' ');
    }
    return line;
}
