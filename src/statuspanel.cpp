#include "statuspanel.h"

#include "contrast.h"

#include <QEvent>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPalette>
#include <QTextLayout>

#include <cmath>

namespace {


// The roles of the palette that hold text colours, in the order they are tried.
const QPalette::ColorRole textRoles[] = {QPalette::WindowText, QPalette::Text, QPalette::ButtonText};

struct Paragraph
{
    QString text;
    bool title;
};

// The lines of one paragraph no wider than `width`, without the spaces the
// breaks fell on.
QStringList wrap(const QString &paragraph, const QFont &font, qreal width)
{
    QStringList lines;
    QTextLayout layout(paragraph, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines << paragraph.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

} // namespace

QRectF StatusPanel::Layout::bounds() const
{
    QRectF united;
    for (const Line &line : lines)
        united = united.isNull() ? line.rect : united.united(line.rect);
    return united;
}

StatusPanel::StatusPanel(QWidget *view) : QWidget(view)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(view->rect());
    view->installEventFilter(this);
}

void StatusPanel::setBackground(const QColor &colour)
{
    m_background = colour;
    update();
}

void StatusPanel::setTexts(const QString &title, const QString &message)
{
    m_title = title;
    m_message = message;
    update();
}

QColor StatusPanel::textColour() const
{
    return textColourOn(m_background, palette());
}

StatusPanel::Layout StatusPanel::fit(const QString &title, const QString &message, const QFont &font,
                                     const QRectF &area)
{
    QList<Paragraph> paragraphs;
    for (const QString &text : title.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        paragraphs.append({text, true});
    for (const QString &text : message.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        paragraphs.append({text, false});

    const int startSize = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    Layout layout;
    QList<Line> lines;
    for (int size = qMax(startSize, int(minimumPixelSize));; --size) {
        layout.messageFont = font;
        layout.messageFont.setPixelSize(size);
        layout.titleFont = layout.messageFont;
        layout.titleFont.setBold(true);
        const qreal titleSpacing = QFontMetricsF(layout.titleFont).lineSpacing();
        const qreal messageSpacing = QFontMetricsF(layout.messageFont).lineSpacing();

        lines.clear();
        qreal height = 0;
        for (const Paragraph &paragraph : paragraphs) {
            // Half a line apart: the title stands out from the message.
            if (!paragraph.title && !lines.isEmpty() && lines.last().title)
                height += messageSpacing / 2;
            for (const QString &text : wrap(paragraph.text, paragraph.title ? layout.titleFont : layout.messageFont,
                                            area.width())) {
                const qreal spacing = paragraph.title ? titleSpacing : messageSpacing;
                lines.append({text, paragraph.title, QRectF(0, height, 0, spacing)});
                height += spacing;
            }
        }
        if (height <= area.height() || size <= minimumPixelSize)
            break;
    }

    // Each line where it goes: the lines that fit, the last of them elided when
    // some are left out, the whole centred in the area.
    qsizetype kept = 0;
    while (kept < lines.size() && lines[kept].rect.bottom() <= area.height())
        ++kept;
    layout.elided = kept < lines.size();
    if (layout.elided && kept > 0) {
        Line &last = lines[kept - 1];
        QStringList rest;
        for (qsizetype i = kept - 1; i < lines.size(); ++i)
            rest << lines[i].text;
        const QFontMetricsF metrics(last.title ? layout.titleFont : layout.messageFont);
        last.text = metrics.elidedText(rest.join(QLatin1Char(' ')), Qt::ElideRight, area.width());
    }
    lines.resize(kept);
    const qreal top = lines.isEmpty() ? 0 : area.top() + (area.height() - lines.last().rect.bottom()) / 2;
    for (Line &line : lines) {
        const QFontMetricsF metrics(line.title ? layout.titleFont : layout.messageFont);
        const qreal width = metrics.horizontalAdvance(line.text);
        line.rect = QRectF(area.center().x() - width / 2, top + line.rect.top(), width, metrics.height());
    }
    layout.lines = lines;
    return layout;
}

double StatusPanel::contrastRatio(const QColor &a, const QColor &b)
{
    return contrast::ratio(a, b);
}

QColor StatusPanel::textColourOn(const QColor &background, const QPalette &palette)
{
    for (const QPalette::ColorRole role : textRoles) {
        const QColor candidate = palette.color(role);
        if (contrastRatio(candidate, background) >= contrast::readable)
            return candidate;
    }
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    return contrastRatio(black, background) >= contrastRatio(white, background) ? black : white;
}

QRectF StatusPanel::textArea() const
{
    // A margin that leaves a narrow view most of its width.
    const int margin = qBound(2, qMin(width(), height()) / 12, 16);
    return QRectF(rect().adjusted(margin, margin, -margin, -margin));
}

void StatusPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
    const Layout layout = fit(m_title, m_message, font(), textArea());
    painter.setPen(textColour());
    for (const Line &line : layout.lines) {
        painter.setFont(line.title ? layout.titleFont : layout.messageFont);
        painter.drawText(line.rect, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip, line.text);
    }
}

bool StatusPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}
