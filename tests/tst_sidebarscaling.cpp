// Scaling and theme of the sidebar: the rounding rule, every size that follows
// the scale factor, the measured label columns, and a palette switch.

#include "contrast.h"
#include "scaling.h"
#include "scenetreewidget.h"
#include "childnamed.h"
#include "sidebarwnd.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

namespace {

// Measures text in the label's own current font, so an expected width must be taken after
// updateDPR has run. Measuring here, rather than writing pixel numbers, keeps the checks valid
// whatever font the platform supplies.
int advance(const QLabel *label, const QString &text)
{
    return label->fontMetrics().horizontalAdvance(text);
}

// Starts from the default palette and replaces just the roles set below. Text and WindowText get
// the same colour, so finding #e8e8e8 in a page does not tell which of the two was read.
QPalette darkPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0x20, 0x22, 0x25));
    palette.setColor(QPalette::Base, QColor(0x18, 0x19, 0x1b));
    palette.setColor(QPalette::Text, QColor(0xe8, 0xe8, 0xe8));
    palette.setColor(QPalette::WindowText, QColor(0xe8, 0xe8, 0xe8));
    palette.setColor(QPalette::Link, QColor(0x6c, 0xb4, 0xff));
    palette.setColor(QPalette::PlaceholderText, QColor(0x9a, 0x9a, 0x9a));
    palette.setColor(QPalette::Mid, QColor(0x70, 0x70, 0x70));
    return palette;
}

} // namespace

class TestSidebarScaling : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs a slot once per row of the slot with the same name plus _data. The two names
    // have to stay paired, and the column names must match the QFETCH names.
    void rounding_data();
    void rounding();
    void effectiveScale_data();
    void effectiveScale();
    void sizesFollowScale_data();
    void sizesFollowScale();
    void valueColumnsShareWidth();
    void captionColumnsShareWidth();
    void keysFollowScale();
    void themeSwitch();
};

void TestSidebarScaling::rounding_data()
{
    QTest::addColumn<double>("k");
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("expected");
    // 75 x 1.5 is 112.5, and halves round away from zero, giving 113. The next two rows are halves
    // as well: 37.5 gives 38 and 6.5 gives 7.
    QTest::newRow("75 x 1.5") << 75.0 << 1.5 << 113;
    QTest::newRow("25 x 1.5") << 25.0 << 1.5 << 38;
    QTest::newRow("13 x 0.5") << 13.0 << 0.5 << 7;
    // Away from zero also holds below zero: -2.5 becomes -3, where rounding halves upwards would
    // give -2.
    QTest::newRow("-2.5") << -2.5 << 1.0 << -3;
    QTest::newRow("2.4") << 2.4 << 1.0 << 2;
    // The product exceeds the range of a double and becomes infinite. The result is capped at a
    // value that still fits an int, since converting an infinite double to int is undefined.
    QTest::newRow("huge") << 1e300 << 1e10 << 1000000000;
}

void TestSidebarScaling::rounding()
{
    QFETCH(double, k);
    QFETCH(double, scale);
    QFETCH(int, expected);
    QCOMPARE(scaling::scaled(k, scale), expected);
}

void TestSidebarScaling::effectiveScale_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("expected");
    QTest::newRow("1.25") << 1.25 << 1.25;
    // From here on, scales that are not positive and finite fall back to 1. NaN needs its own row
    // because each ordered comparison with it is false, so a plain "scale <= 0" test would let it
    // through.
    QTest::newRow("0") << 0.0 << 1.0;
    QTest::newRow("negative") << -2.0 << 1.0;
    QTest::newRow("NaN") << qQNaN() << 1.0;
    QTest::newRow("infinite") << qInf() << 1.0;
    QTest::newRow("minus infinite") << -qInf() << 1.0;
    // There is no upper cap at this stage: a huge finite scale passes unchanged, and the limit is
    // applied by scaled().
    QTest::newRow("huge but finite") << 1e300 << 1e300;
}

void TestSidebarScaling::effectiveScale()
{
    QFETCH(double, scale);
    QFETCH(double, expected);
    QCOMPARE(scaling::effective(scale), expected);
}

void TestSidebarScaling::sizesFollowScale_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("width");
    QTest::addColumn<QSize>("button");
    QTest::addColumn<int>("titlePixels");
    QTest::addColumn<int>("tabPixels");
    QTest::addColumn<int>("tabBarHeight");
    QTest::addColumn<int>("indentation");

    QTest::newRow("1") << 1.0 << 240 << QSize(75, 25) << 14 << 12 << 26 << 14;
    // Each number is the scale 1 value times 1.5, rounded as in rounding(): the button goes from
    // 75 x 25 to 112.5 x 37.5 and so to 113 x 38.
    QTest::newRow("1.5") << 1.5 << 360 << QSize(113, 38) << 21 << 18 << 39 << 21;
    QTest::newRow("2") << 2.0 << 480 << QSize(150, 50) << 28 << 24 << 52 << 28;
    // The remaining rows repeat the numbers for scale 1, as effective() turns these scales into 1.
    QTest::newRow("0 as 1") << 0.0 << 240 << QSize(75, 25) << 14 << 12 << 26 << 14;
    QTest::newRow("negative as 1") << -3.0 << 240 << QSize(75, 25) << 14 << 12 << 26 << 14;
    QTest::newRow("NaN as 1") << qQNaN() << 240 << QSize(75, 25) << 14 << 12 << 26 << 14;
    QTest::newRow("infinite as 1") << qInf() << 240 << QSize(75, 25) << 14 << 12 << 26 << 14;
}

void TestSidebarScaling::sizesFollowScale()
{
    QFETCH(double, scale);
    QFETCH(int, width);
    QFETCH(QSize, button);
    QFETCH(int, titlePixels);
    QFETCH(int, tabPixels);
    QFETCH(int, tabBarHeight);
    QFETCH(int, indentation);

    SidebarWnd sidebar;
    sidebar.updateDPR(3.0); // a previous scale is fully replaced
    sidebar.updateDPR(scale);
    // Equal minimum and maximum make the width fixed, so a layout cannot stretch or squeeze the
    // sidebar.
    QCOMPARE(sidebar.minimumWidth(), width);
    QCOMPARE(sidebar.maximumWidth(), width);

    const QList<QPushButton *> buttons = sidebar.findChildren<QPushButton *>();
    // The count keeps the loop below from passing on an empty list. A button added to the sidebar
    // changes it, and must take the common size too.
    QCOMPARE(buttons.size(), 12);
    for (const QPushButton *b : buttons) {
        QCOMPARE(b->minimumSize(), button);
        QCOMPARE(b->maximumSize(), button);
    }

    int titles = 0;
    for (const QLabel *label : sidebar.findChildren<QLabel *>()) {
        if (!label->objectName().startsWith("label_title_"))
            continue;
        ++titles;
        QCOMPARE(label->font().pixelSize(), titlePixels);
        QCOMPARE(label->font().weight(), QFont::Bold);
    }
    // Titles are found by name prefix, so after a renaming the loop would check nothing and still
    // pass. The count prevents that.
    QCOMPARE(titles, 7);
    // An ordinary caption keeps the application's weight: bold must stay with the titles.
    QCOMPARE(childNamed<QLabel>(sidebar, "label_ani_clip")->font().weight(), QApplication::font().weight());

    QTabBar *tabBar = childNamed<QTabWidget>(sidebar, "tabWidget")->tabBar();
    QCOMPARE(tabBar->font().pixelSize(), tabPixels);
    QCOMPARE(tabBar->minimumHeight(), tabBarHeight);

    auto *tree = childNamed<SceneTreeWidget>(sidebar, "treeWidget_scene");
    QCOMPARE(tree->font().pixelSize(), tabPixels);
    QCOMPARE(tree->indentation(), indentation);
    // The tree keeps the effective scale, not the raw argument: after updateDPR(-3.0) its dpr() is
    // 1.
    QCOMPARE(tree->dpr(), scaling::effective(scale));
}

void TestSidebarScaling::valueColumnsShareWidth()
{
    SidebarWnd sidebar;
    sidebar.updateDPR(2.0);
    auto *progress = childNamed<QLabel>(sidebar, "label_ani_progress_val");
    auto *speed = childNamed<QLabel>(sidebar, "label_ani_speed_val");
    QCOMPARE(progress->minimumWidth(), progress->maximumWidth());
    QCOMPARE(progress->minimumWidth(), speed->maximumWidth());
    // The wider of the two samples sets both labels, each sample being measured in the font of its
    // own label.
    QCOMPARE(progress->minimumWidth(), std::max(advance(progress, "99.9 / 99.9"), advance(speed, "999.9x")));

    // The fixed samples decide, not the values shown at the time.
    sidebar.updateAnimationProgress(123.4, 456.7);
    // The label now shows "123.4 / 456.7", longer than the sample. Measuring again at this point
    // would widen the column if the shown text counted.
    sidebar.updateDPR(2.0);
    QCOMPARE(progress->minimumWidth(), std::max(advance(progress, "99.9 / 99.9"), advance(speed, "999.9x")));

    const char *renderValues[] = {"label_render_grid_reflection_val", "label_render_blur_coc_val",
                                  "label_render_opacity_val"};
    // One width, taken in the font of the first label, is expected of all three, so they have to
    // share a font as well.
    const int width = advance(childNamed<QLabel>(sidebar, renderValues[0]), "100%");
    for (const char *name : renderValues)
        QCOMPARE(childNamed<QLabel>(sidebar, name)->maximumWidth(), width);
}

void TestSidebarScaling::captionColumnsShareWidth()
{
    SidebarWnd sidebar;
    sidebar.updateDPR(1.25);
    // Captions in one inner list line up with each other. The last list mixes display, render and
    // inspect captions, so the longest of its nine sets the width for all of them.
    const QList<QList<const char *>> columns = {
        {"label_camera_up", "label_camera_preset"},
        {"label_ani_clip", "label_ani_progress", "label_ani_speed"},
        {"label_display_point_sprites", "label_render_antialiasing", "label_render_blending", "label_render_skybox",
         "label_render_blur_coc", "label_render_grid_reflection", "label_render_opacity", "label_inspect_coloring",
         "label_inspect_backface"},
    };
    for (const QList<const char *> &column : columns) {
        // Two passes are needed: the common width is known only after the whole column has been
        // measured.
        int widest = 0;
        for (const char *name : column) {
            const QLabel *label = childNamed<QLabel>(sidebar, name);
            widest = std::max(widest, advance(label, label->text()));
        }
        for (const char *name : column) {
            const QLabel *label = childNamed<QLabel>(sidebar, name);
            QCOMPARE(label->minimumWidth(), widest);
            QCOMPARE(label->maximumWidth(), widest);
        }
    }
}

void TestSidebarScaling::keysFollowScale()
{
    SidebarWnd sidebar;
    auto *keys = childNamed<QLabel>(sidebar, "label_keys");
    sidebar.updateDPR(0.5);
    // The page is HTML held as the label's text and is searched for substrings, so quotes and
    // spacing are part of the match. 6 px is half of the 12 px that themeSwitch finds at scale 1.
    QVERIFY(keys->text().contains("font-size:6px"));
    QVERIFY(keys->text().contains("font-size:7px"));
    QVERIFY(keys->text().contains("height='10'"));
    QVERIFY(keys->text().contains("<div style='height:8px'></div>"));
    sidebar.updateDPR(2.0);
    QVERIFY(keys->text().contains("font-size:24px"));
    QVERIFY(keys->text().contains("height='20'"));
}

void TestSidebarScaling::themeSwitch()
{
    SidebarWnd sidebar;
    sidebar.updateDPR(1.0);
    auto *keys = childNamed<QLabel>(sidebar, "label_keys");
    auto *tree = childNamed<SceneTreeWidget>(sidebar, "treeWidget_scene");
    const QString light = keys->text();
    // QColor::name() gives lower-case "#rrggbb", the form in which the page has to write its
    // colours.
    QVERIFY(light.contains(sidebar.palette().color(QPalette::Link).name()));

    const QPalette dark = darkPalette();
    sidebar.setPalette(dark);
    QCOMPARE(keys->text(), light); // colours change only when asked to
    // Colours stand in the HTML as hex text, which a new palette alone cannot reach. updateTheme
    // therefore has to be called after setPalette.
    sidebar.updateTheme();
    const QString themed = keys->text();
    QVERIFY(themed.contains("color:#6cb4ff;"));
    QVERIFY(themed.contains("color:#e8e8e8;"));
    QVERIFY(themed.contains("color:#9a9a9a;"));
    // The palette's Mid is too faint on its window colour: the page reads it brightened.
    const QString introduction = contrast::readableOn(dark.color(QPalette::Mid), dark.color(QPalette::Window)).name();
    // Makes the next check meaningful: if readableOn returned Mid unchanged, a page that used
    // plain Mid would pass too.
    QVERIFY(introduction != dark.color(QPalette::Mid).name());
    QVERIFY(themed.contains("color:" + introduction + ";"));
    QVERIFY(themed.contains("font-size:12px")); // the scale stays as it was

    // The tree must stay see-through after the switch while its text takes the new colour. The
    // viewport is checked separately because it is a widget with its own palette.
    QCOMPARE(tree->palette().color(QPalette::Base), QColor(Qt::transparent));
    QCOMPARE(tree->palette().color(QPalette::Window), QColor(Qt::transparent));
    QCOMPARE(tree->viewport()->palette().color(QPalette::Base), QColor(Qt::transparent));
    QCOMPARE(tree->palette().color(QPalette::WindowText), QColor(0xe8, 0xe8, 0xe8));
}

QTEST_MAIN(TestSidebarScaling)
#include "tst_sidebarscaling.moc"
