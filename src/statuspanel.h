// What the 3D view shows in place of a model: a title and a message centred on
// the view's background colour, wrapped, shrunk and at last elided to fit.
#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>
#include <QWidget>

class QPalette;

class StatusPanel : public QWidget
{
    Q_OBJECT

public:
    // One line of laid-out text, `rect` tight around it.
    struct Line
    {
        QString text;
        bool title = false;
        QRectF rect;
    };
    struct Layout
    {
        QFont titleFont;
        QFont messageFont;
        QList<Line> lines;
        bool elided = false; // some text did not fit even at the smallest size
        QRectF bounds() const;
    };

    // The smallest font the text shrinks to before it is elided, in pixels.
    static constexpr int minimumPixelSize = 8;

    // Covers `view` and follows its size; transparent for the mouse, never focused.
    explicit StatusPanel(QWidget *view);

    void setBackground(const QColor &colour);
    void setTexts(const QString &title, const QString &message);
    QColor background() const { return m_background; }
    QString title() const { return m_title; }
    QString message() const { return m_message; }
    // The colour the text is drawn in.
    QColor textColour() const;

    // The lines of `title` (bold) and `message` centred in `area`: wrapped at word
    // boundaries, or anywhere in a word wider than `area`; the font shrinks from
    // `font`'s size until all fits, and at `minimumPixelSize` the last line that
    // fits is elided. A line feed in either text starts a new line.
    static Layout fit(const QString &title, const QString &message, const QFont &font, const QRectF &area);
    // The contrast ratio of two colours as web accessibility rules define it (1 to 21).
    static double contrastRatio(const QColor &a, const QColor &b);
    // The first of the palette's text colours that reads on `background` (a
    // contrast ratio of 4.5 or more); black or white when none does.
    static QColor textColourOn(const QColor &background, const QPalette &palette);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QRectF textArea() const;

    QColor m_background;
    QString m_title;
    QString m_message;
};
