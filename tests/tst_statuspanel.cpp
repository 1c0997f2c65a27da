// The status panel's arithmetic without a window: text fitted into narrow and
// short areas (wrapped at words or inside a long name, shrunk, elided as the
// last resort, never outside the area), and a text colour that reads on the
// background in both themes.

#include "previewtheme.h"
#include "statuspanel.h"

#include <QApplication>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

namespace {

const QString crashText = QStringLiteral(
    "The reader crashed on this file. It may be damaged, or use a variant the reader does not handle.");

QString withoutSpaces(QString text)
{
    return text.remove(QRegularExpression(QStringLiteral("\\s")));
}

} // namespace

class TestStatusPanel : public QObject
{
    Q_OBJECT

private slots:
    void fit_data();
    void fit();
    void contrastRatio();
    void textColourOn_data();
    void textColourOn();
};

void TestStatusPanel::fit_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<QSizeF>("area");
    QTest::addColumn<bool>("shrinks");
    QTest::addColumn<bool>("elides");
    QTest::addColumn<bool>("wholeWords"); // every line break falls between words

    const QString longName = QStringLiteral("gearbox_housing_assembly_revision_fourteen_final_checked_by_"
                                            "quality_control_2026_12_21.stl");
    QTest::newRow("fits as it is") << "cube.stl" << "The file is empty." << 13 << QSizeF(600, 400) << false << false
                                   << true;
    QTest::newRow("a sentence in 80 px") << "cube.stl" << crashText << 13 << QSizeF(80, 400) << false << false
                                         << true;
    QTest::newRow("an unbroken name in 80 px") << longName << "The file is empty." << 13 << QSizeF(80, 400) << false
                                               << false << false;
    QTest::newRow("two lines of a loading text") << "Loading cube.stl" << "5 s" << 13 << QSizeF(200, 100) << false
                                                 << false << true;
    QTest::newRow("a large font shrinks") << "cube.stl" << crashText << 48 << QSizeF(300, 200) << true << false
                                          << true;
    QTest::newRow("a large font and a long name in 80 px")
        << longName << crashText << 40 << QSizeF(80, 400) << true << false << false;
    QTest::newRow("too much even at the smallest size")
        << longName << crashText.repeated(10) << 13 << QSizeF(80, 60) << true << true << false;
}

void TestStatusPanel::fit()
{
    QFETCH(QString, title);
    QFETCH(QString, message);
    QFETCH(int, pixelSize);
    QFETCH(QSizeF, area);
    QFETCH(bool, shrinks);
    QFETCH(bool, elides);
    QFETCH(bool, wholeWords);

    QFont font;
    font.setPixelSize(pixelSize);
    const QRectF box(QPointF(7, 5), area);
    const StatusPanel::Layout layout = StatusPanel::fit(title, message, font, box);

    QVERIFY(!layout.lines.isEmpty());
    QCOMPARE(layout.elided, elides);
    QVERIFY(layout.titleFont.bold());
    QVERIFY(!layout.messageFont.bold());
    const int size = layout.messageFont.pixelSize();
    QVERIFY2(shrinks ? size < pixelSize : size == pixelSize, qPrintable(QString::number(size)));
    QVERIFY(size >= StatusPanel::minimumPixelSize);
    if (elides)
        QCOMPARE(size, int(StatusPanel::minimumPixelSize));

    // Inside the area, line below line.
    const QRectF inside = box.adjusted(-0.5, -0.5, 0.5, 0.5);
    QVERIFY2(inside.contains(layout.bounds()), qPrintable(QStringLiteral("%1x%2").arg(layout.bounds().width()).arg(layout.bounds().height())));
    for (qsizetype i = 1; i < layout.lines.size(); ++i)
        QVERIFY(layout.lines[i].rect.top() >= layout.lines[i - 1].rect.bottom() - 0.5);
    // Centred, as a whole and line by line.
    QVERIFY(qAbs(layout.bounds().center().y() - box.center().y()) < 2);
    for (const StatusPanel::Line &line : layout.lines)
        QVERIFY(qAbs(line.rect.center().x() - box.center().x()) < 1);
    // The title comes first.
    QVERIFY(layout.lines.first().title);

    QStringList texts;
    for (const StatusPanel::Line &line : layout.lines)
        texts << line.text;
    if (elides) {
        QVERIFY(texts.last().endsWith(QChar(0x2026)));
    } else {
        QCOMPARE(withoutSpaces(texts.join(QString())), withoutSpaces(title + message));
    }
    if (wholeWords) {
        const QStringList words = (title + QLatin1Char(' ') + message).split(QLatin1Char(' '));
        const QSet<QString> known(words.begin(), words.end());
        for (const QString &text : texts)
            for (const QString &word : text.split(QLatin1Char(' ')))
                QVERIFY2(known.contains(word), qPrintable(word));
    }
}

void TestStatusPanel::contrastRatio()
{
    QCOMPARE(qRound(StatusPanel::contrastRatio(Qt::black, Qt::white) * 100), 2100);
    QCOMPARE(StatusPanel::contrastRatio(Qt::white, Qt::black), StatusPanel::contrastRatio(Qt::black, Qt::white));
    QCOMPARE(StatusPanel::contrastRatio(QColor(0x33, 0x33, 0x33), QColor(0x33, 0x33, 0x33)), 1.0);
    // The pair the view once drew its Loading text in.
    QVERIFY(StatusPanel::contrastRatio(QColor(0x1d, 0x1d, 0x1d), QColor(0x33, 0x33, 0x33)) < 1.5);
}

void TestStatusPanel::textColourOn_data()
{
    QTest::addColumn<int>("theme");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<bool>("fromPalette");
    using previewtheme::Theme;
    for (const Theme theme : {Theme::Light, Theme::Dark}) {
        const char *name = theme == Theme::Light ? "light" : "dark";
        const QPalette palette = previewtheme::palette(theme);
        QTest::addRow("%s on its window", name) << int(theme) << palette.color(QPalette::Window) << true;
        QTest::addRow("%s on its base", name) << int(theme) << palette.color(QPalette::Base) << true;
    }
    // Backgrounds given by a setting that the palette's text does not read on.
    QTest::newRow("light on the engine's grey") << int(Theme::Light) << QColor(0x33, 0x33, 0x33) << false;
    QTest::newRow("dark on white") << int(Theme::Dark) << QColor(Qt::white) << false;
    QTest::newRow("light on mid grey") << int(Theme::Light) << QColor(0x77, 0x77, 0x77) << false;
}

void TestStatusPanel::textColourOn()
{
    QFETCH(int, theme);
    QFETCH(QColor, background);
    QFETCH(bool, fromPalette);
    const QPalette palette = previewtheme::palette(previewtheme::Theme(theme));
    const QColor text = StatusPanel::textColourOn(background, palette);
    QVERIFY2(StatusPanel::contrastRatio(text, background) >= 4.5, qPrintable(text.name() + " on " + background.name()));
    const bool inPalette = text == palette.color(QPalette::WindowText) || text == palette.color(QPalette::Text)
        || text == palette.color(QPalette::ButtonText);
    if (fromPalette)
        QVERIFY(inPalette);
}

QTEST_MAIN(TestStatusPanel)
#include "tst_statuspanel.moc"
