// The viewer shell's sizes, colours and sidebar icon, computed without a window.

#include "panestyle.h"

#include <QColor>
#include <QPixmap>
#include <QSvgRenderer>
#include <QtTest>

#include <cmath>
#include <limits>

// Compares the results of panestyle's functions with fixed tables, so no widget is created. Qt
// Test calls a slot once for each row that the _data slot of the same name adds. Sizes and
// background text are checked as plain values. The icon is checked in two stages, first the SVG
// text and then the QIcon that iconFromSvg draws from it. The slots share no state, so each can
// run alone.
class TestPaneStyle : public QObject
{
    Q_OBJECT

private slots:
    void sizesFollowTheRatio_data();
    void sizesFollowTheRatio();
    void backgroundColorText_data();
    void backgroundColorText();
    void iconSvgTakesTheStrokeColour();
    void iconIsDrawnAtTheRatio_data();
    void iconIsDrawnAtTheRatio();
    void invalidSvgGivesNullIcon();
};

void TestPaneStyle::sizesFollowTheRatio_data()
{
    QTest::addColumn<double>("ratio");
    QTest::addColumn<QSize>("content");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("icon");
    // The icon side is the button side less 10 in these rows, after rounding too: at 1.25 the
    // button is 38 and the icon 28.
    QTest::newRow("1") << 1.0 << QSize(950, 700) << 30 << 20;
    QTest::newRow("1.5") << 1.5 << QSize(1425, 1050) << 45 << 35;
    QTest::newRow("2") << 2.0 << QSize(1900, 1400) << 60 << 50;
    // 30 * 1.25 = 37.5 and 700 * 1.25 = 875: halves go away from zero.
    QTest::newRow("1.25") << 1.25 << QSize(1188, 875) << 38 << 28;
    // A ratio that is zero, negative or not finite must give the sizes of ratio 1, so no such
    // value can yield an empty or negative size.
    QTest::newRow("0 counts as 1") << 0.0 << QSize(950, 700) << 30 << 20;
    QTest::newRow("negative counts as 1") << -1.5 << QSize(950, 700) << 30 << 20;
    QTest::newRow("NaN counts as 1") << std::numeric_limits<double>::quiet_NaN() << QSize(950, 700) << 30 << 20;
    QTest::newRow("infinite counts as 1") << std::numeric_limits<double>::infinity() << QSize(950, 700) << 30 << 20;
    QTest::newRow("minus infinite counts as 1") << -std::numeric_limits<double>::infinity() << QSize(950, 700) << 30
                                                << 20;
}

void TestPaneStyle::sizesFollowTheRatio()
{
    QFETCH(double, ratio);
    QFETCH(QSize, content);
    QFETCH(int, button);
    QFETCH(int, icon);
    QCOMPARE(panestyle::contentSize(ratio), content);
    QCOMPARE(panestyle::toggleButtonSide(ratio), button);
    QCOMPARE(panestyle::toggleIconSide(ratio), icon);
}

void TestPaneStyle::backgroundColorText_data()
{
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QString>("text");
    // A channel is written as its value divided by 255, so 51 becomes 0.2 and 128 becomes
    // 0.501961; whole results carry no decimal point.
    QTest::newRow("black") << QColor(0, 0, 0) << "0,0,0";
    QTest::newRow("white") << QColor(255, 255, 255) << "1,1,1";
    QTest::newRow("fractions") << QColor(51, 102, 153) << "0.2,0.4,0.6";
    // QString::arg's double form keeps six significant digits.
    QTest::newRow("light window") << QColor(239, 239, 239) << "0.937255,0.937255,0.937255";
    QTest::newRow("mixed") << QColor(255, 0, 128) << "1,0,0.501961";
}

void TestPaneStyle::backgroundColorText()
{
    QFETCH(QColor, color);
    QFETCH(QString, text);
    QCOMPARE(panestyle::backgroundColorText(color), text);
}

void TestPaneStyle::iconSvgTakesTheStrokeColour()
{
    const QString svg = panestyle::sidebarIconSvg(QColor(0x12, 0xab, 0xef));
    // A currentColor left in the text would leave the stroke to the renderer instead of the given
    // colour.
    QVERIFY(!svg.contains("currentColor"));
    QCOMPARE(svg.count("#12abef"), 1);
    QVERIFY(svg.contains("xmlns=\"http://www.w3.org/2000/svg\""));
    QVERIFY(svg.contains("<rect x=\"3\" y=\"3\" width=\"18\" height=\"18\" rx=\"2\"/>"));
    QVERIFY(svg.contains("<line x1=\"9\" y1=\"3\" x2=\"9\" y2=\"21\"/>"));
    QSvgRenderer renderer(svg.toUtf8());
    QVERIFY(renderer.isValid());
    QCOMPARE(renderer.viewBoxF(), QRectF(0, 0, 24, 24));
}

void TestPaneStyle::iconIsDrawnAtTheRatio_data()
{
    QTest::addColumn<double>("ratio");
    QTest::addColumn<int>("side");
    // The drawn side is 20 times the ratio, so 1.5 gives 30 here where toggleIconSide gives 35.
    QTest::newRow("1") << 1.0 << 20;
    QTest::newRow("1.5") << 1.5 << 30;
    // 20 * 0.01 is 0.2 and would round to an empty pixmap, hence the lower limit of one pixel.
    QTest::newRow("0.01 keeps one pixel") << 0.01 << 1;
    QTest::newRow("0 counts as 1") << 0.0 << 20;
    QTest::newRow("infinite counts as 1") << std::numeric_limits<double>::infinity() << 20;
}

void TestPaneStyle::iconIsDrawnAtTheRatio()
{
    QFETCH(double, ratio);
    QFETCH(int, side);
    const QColor stroke(200, 10, 10);
    const QIcon icon = panestyle::iconFromSvg(panestyle::sidebarIconSvg(stroke), ratio);
    QVERIFY(!icon.isNull());
    const QList<QSize> sizes = icon.availableSizes();
    QCOMPARE(sizes.size(), 1);
    const QPixmap pixmap = icon.pixmap(sizes.first());
    QCOMPARE(pixmap.size(), QSize(side, side));
    if (side < 20)
        return;
    // The frame's left edge is drawn in the stroke colour; the inside stays clear.
    const QImage image = pixmap.toImage();
    // Maps the 24-unit view box to pixels. At side 30 the scale is 1.25: the edge at 3 is read in
    // column 4, and the point at 15, between the divider at 9 and the right edge at 21, in column
    // 19.
    const double scale = side / 24.0;
    const QColor edge = image.pixelColor(qRound(3 * scale), side / 2);
    QVERIFY2(edge.alpha() > 0 && edge.red() > 150 && edge.green() < 60, qPrintable(edge.name(QColor::HexArgb)));
    QCOMPARE(image.pixelColor(qRound(15 * scale), side / 2).alpha(), 0);
}

void TestPaneStyle::invalidSvgGivesNullIcon()
{
    // Cut-off markup and a null string must both give a null icon, not an icon with an empty
    // picture.
    QVERIFY(panestyle::iconFromSvg("<svg", 1.0).isNull());
    QVERIFY(panestyle::iconFromSvg(QString(), 1.0).isNull());
}

QTEST_MAIN(TestPaneStyle)
#include "tst_panestyle.moc"
