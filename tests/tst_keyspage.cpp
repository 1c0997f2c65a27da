// The Keys page: its HTML from the pieces, sizes with their lower bounds, the
// keyboard sections from a key map, escaping, and the label's measured height.

#include "keyspage.h"
#include "shortcut.h"
#include "sidebarwnd.h"

#include <QLabel>
#include <QRegularExpression>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

class SidebarWndTestAccess
{
public:
    static const keyspage::HeightMemo &keysHeight(const SidebarWnd &sidebar) { return sidebar.m_keysHeight; }
};

namespace {

// A key map loaded from an INI file that holds `bindings` (settings key -> text).
class LoadedMap
{
public:
    explicit LoadedMap(const QList<std::pair<QString, QString>> &bindings)
    {
        QSettings settings(m_dir.filePath("solidpane.ini"), QSettings::IniFormat);
        for (const auto &[key, value] : bindings)
            settings.setValue(QStringLiteral("Shortcuts/") + key, value);
        map.load(settings);
    }
    shortcut::Map map;

private:
    QTemporaryDir m_dir;
};

// Every settings key of one group, unbound.
QList<std::pair<QString, QString>> unbindGroup(shortcut::Group group)
{
    QList<std::pair<QString, QString>> bindings;
    for (int i = 0; i < shortcut::Count; ++i) {
        const auto action = shortcut::Action(i);
        if (shortcut::group(action) == group)
            bindings.append({shortcut::iniKey(action).section('/', 1), QString()});
    }
    return bindings;
}

QStringList titlesOf(const QList<keyspage::Section> &sections)
{
    QStringList titles;
    for (const keyspage::Section &section : sections)
        titles << section.title;
    return titles;
}

const keyspage::Colours colours{"#101010", "#2050a0", "#808080", "#606060"};

// The keys of the page in order, as the binding rows show them.
QStringList keysIn(const QString &html)
{
    static const QRegularExpression key(QStringLiteral("monospace; font-size:\\d+px; color:#[0-9a-f]{6};'>([^<]*)</td>"));
    QStringList keys;
    for (auto it = key.globalMatch(html); it.hasNext();)
        keys << it.next().captured(1);
    return keys;
}

QString copyKeys()
{
    return QKeySequence(QKeySequence::Copy).toString(QKeySequence::NativeText);
}

} // namespace

class TestKeysPage : public QObject
{
    Q_OBJECT

private slots:
    void sizes_data();
    void sizes();
    void pageFromPieces();
    void textsAreEscapedOnce();
    void sectionsWithoutMap();
    void sectionsFromMap();
    void unboundViewerKeepsCopyRow();
    void unboundGroupDisappears();
    void fallbackWidth_data();
    void fallbackWidth();
    void sidebarShowsMapAndMeasures();
    void hiddenLabelUsesSidebarWidth();
    void labelResizeRemeasures();
    void heightMemoFollowsEveryInput();
};

void TestKeysPage::sizes_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<QList<int>>("expected"); // font, description, spacer, padding, gap

    QTest::newRow("1") << 1.0 << QList<int>{12, 13, 10, 1, 8};
    QTest::newRow("0.5: lower bounds") << 0.5 << QList<int>{6, 7, 10, 1, 8};
    QTest::newRow("1.5") << 1.5 << QList<int>{18, 20, 15, 2, 12};
    QTest::newRow("2") << 2.0 << QList<int>{24, 26, 20, 2, 16};
}

void TestKeysPage::sizes()
{
    QFETCH(double, scale);
    QFETCH(QList<int>, expected);
    const keyspage::Sizes s = keyspage::sizesFor(scale);
    QCOMPARE((QList<int>{s.font, s.descriptionFont, s.bindingSpacer, s.descriptionPadding, s.gap}), expected);
}

void TestKeysPage::pageFromPieces()
{
    const QList<keyspage::Section> keyboard{{"Viewer", {{"Tab", "Toggle sidebar"}}}, {"Camera", {{"1", "Front view"}}}};
    const QString html = keyspage::html(keyspage::sizesFor(1.0), colours, keyboard);

    QVERIFY(html.startsWith("<div style='line-height:1.2'><div style='margin-bottom:8px; font-size:12px; color:#606060;'>"
                            "Practical shortcuts for quick navigation and display control. Keyboard bindings come from "
                            "solidpane.ini.</div><div style='margin-top:2px; margin-bottom:4px;'><span style='font-size:12px; "
                            "letter-spacing:0.08em; text-transform:uppercase; color:#808080;'>Mouse</span></div>"
                            "<table cellspacing='0' cellpadding='0' width='100%'>"));
    QVERIFY(html.contains("<tr><td style='font-family:Consolas, \"Cascadia Mono\", monospace; font-size:12px; "
                          "color:#2050a0;'>Left Button Drag</td></tr><tr><td style='padding-top:1px; font-size:13px; "
                          "color:#101010;'>Rotate camera</td></tr><tr><td height='10'></td></tr>"));
    QVERIFY(html.contains("Reset camera to default view</td></tr><tr><td height='10'></td></tr></table>"
                          "<div style='height:8px'></div><br/><div style='margin-top:2px;"));
    QVERIFY(html.endsWith("Front view</td></tr><tr><td height='10'></td></tr></table><br/></div>"));

    QCOMPARE(keysIn(html), (QStringList{"Left Button Drag", "Shift + Left Button Drag", "Ctrl + Left Button Drag",
                                        "Right Button Drag", "Shift + Right Button Drag", "Mouse Wheel Scroll",
                                        "Shift + Mouse Wheel Scroll", "Double Click Left Button", "Tab", "1"}));
    QCOMPARE(html.count("<table"), 3);
    QCOMPARE(html.count("<br/>"), 3);
}

void TestKeysPage::textsAreEscapedOnce()
{
    const QList<keyspage::Section> keyboard{{"A & <B>", {{"Ctrl+<", "%2 \"quoted\" & more"}, {"%1", "x"}}}};
    const QString html = keyspage::html(keyspage::sizesFor(1.0), colours, keyboard);
    QVERIFY(html.contains(">A &amp; &lt;B&gt;</span>"));
    QVERIFY(html.contains(">Ctrl+&lt;</td>"));
    QVERIFY(html.contains(">%2 &quot;quoted&quot; &amp; more</td>"));
    QVERIFY(html.contains(">%1</td>"));
    QVERIFY(!html.contains("Ctrl+<"));
}

void TestKeysPage::sectionsWithoutMap()
{
    const QList<keyspage::Section> sections = keyspage::keyboardSections(nullptr, "Ctrl+C");
    QCOMPARE(titlesOf(sections), (QStringList{"Viewer", "Camera", "Display", "Render", "Animation"}));
    const QList<keyspage::Binding> &viewer = sections[0].bindings;
    QCOMPARE(viewer.size(), 4);
    QCOMPARE(viewer[0].key, QStringLiteral("Tab"));
    QCOMPARE(viewer[0].description, QStringLiteral("Toggle sidebar"));
    QCOMPARE(viewer[3].key, QStringLiteral("Ctrl+C"));
    QCOMPARE(viewer[3].description, QStringLiteral("Copy current view"));
    QCOMPARE(sections[1].bindings.size(), 9);
    QCOMPARE(sections[3].bindings.size(), 15);
    QCOMPARE(sections[4].bindings.last().description, QStringLiteral("Decrease animation speed"));
    QCOMPARE(sections[4].bindings.last().key, QKeySequence("Shift+Down").toString(QKeySequence::NativeText));
}

void TestKeysPage::sectionsFromMap()
{
    LoadedMap loaded({{"view_front", "Ctrl+F"}, {"toggle_grid", ""}, {"prev_keyframe", "<"}});
    const QList<keyspage::Section> sections = keyspage::keyboardSections(&loaded.map, copyKeys());
    QCOMPARE(sections[1].bindings[0].key, loaded.map.text(shortcut::ViewFront));
    QCOMPARE(sections[1].bindings[0].description, QStringLiteral("Front view"));
    // The unbound grid toggle is left out of Display.
    QCOMPARE(sections[2].bindings.size(), 6);
    for (const keyspage::Binding &row : sections[2].bindings)
        QVERIFY(row.description != QLatin1String("Toggle grid"));

    const QString html = keyspage::html(keyspage::sizesFor(1.0), colours, sections);
    QVERIFY(html.contains(">&lt;</td></tr><tr><td style='padding-top:1px; font-size:13px; color:#101010;'>Previous keyframe<"));
}

void TestKeysPage::unboundViewerKeepsCopyRow()
{
    LoadedMap loaded(unbindGroup(shortcut::Viewer));
    const QList<keyspage::Section> sections = keyspage::keyboardSections(&loaded.map, copyKeys());
    QCOMPARE(sections.first().title, QStringLiteral("Viewer"));
    QCOMPARE(sections.first().bindings.size(), 1);
    QCOMPARE(sections.first().bindings[0].description, QStringLiteral("Copy current view"));
    QCOMPARE(sections.first().bindings[0].key, copyKeys());
}

void TestKeysPage::unboundGroupDisappears()
{
    LoadedMap loaded(unbindGroup(shortcut::Render));
    const QList<keyspage::Section> sections = keyspage::keyboardSections(&loaded.map, copyKeys());
    QCOMPARE(titlesOf(sections), (QStringList{"Viewer", "Camera", "Display", "Animation"}));
    const QString html = keyspage::html(keyspage::sizesFor(1.0), colours, sections);
    QCOMPARE(html.count("<table"), 5);   // mouse and four groups
    QCOMPARE(html.count("<br/>"), 5);    // after the mouse section and after each group
    QVERIFY(!html.contains(">Render</span>"));
}

void TestKeysPage::fallbackWidth_data()
{
    QTest::addColumn<int>("minimumWidth");
    QTest::addColumn<int>("width");
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("scrollBar");
    QTest::addColumn<int>("margins");
    QTest::addColumn<int>("expected");

    QTest::newRow("minimum width") << 240 << 500 << 1.0 << 12 << 22 << 206;
    QTest::newRow("width when no minimum") << 0 << 300 << 1.0 << 12 << 22 << 266;
    QTest::newRow("scaled 240 when nothing") << 0 << 0 << 1.5 << 12 << 22 << 326;
    QTest::newRow("no scroll bar hint") << 240 << 0 << 1.0 << -1 << 22 << 218;
    QTest::newRow("at least 1") << 10 << 0 << 1.0 << 12 << 22 << 1;
}

void TestKeysPage::fallbackWidth()
{
    QFETCH(int, minimumWidth);
    QFETCH(int, width);
    QFETCH(double, scale);
    QFETCH(int, scrollBar);
    QFETCH(int, margins);
    QFETCH(int, expected);
    QCOMPARE(keyspage::fallbackTextWidth(minimumWidth, width, scale, scrollBar, margins), expected);
}

void TestKeysPage::sidebarShowsMapAndMeasures()
{
    LoadedMap loaded(QList<std::pair<QString, QString>>{{"toggle_axis", "Ctrl+X"}});
    SidebarWnd sidebar;
    auto *label = sidebar.findChild<QLabel *>("label_keys");
    QVERIFY(label->text().contains(QKeySequence("X").toString(QKeySequence::NativeText) + "</td>"));
    sidebar.setShortcutMap(&loaded.map);
    QVERIFY(label->text().contains(">" + loaded.map.text(shortcut::ToggleAxis) + "</td>"));
    QCOMPARE(label->textFormat(), Qt::RichText);
    QVERIFY(label->alignment() & Qt::AlignTop);

    sidebar.updateDPR(1.0);
    sidebar.show();
    sidebar.findChild<QTabWidget *>("tabWidget")->setCurrentIndex(2);
    QVERIFY(QTest::qWaitForWindowExposed(&sidebar));
    QVERIFY(label->isVisible());
    const int height = keyspage::documentHeight(label->text(), label->font(), label->width());
    QCOMPARE(label->minimumHeight(), height);
    QVERIFY(height > 500);
}

void TestKeysPage::hiddenLabelUsesSidebarWidth()
{
    SidebarWnd sidebar;
    sidebar.updateDPR(1.0); // fixed width 240, the sidebar stays hidden
    auto *label = sidebar.findChild<QLabel *>("label_keys");
    QVERIFY(!label->isVisible());
    const int narrow = keyspage::documentHeight(label->text(), label->font(), 100);
    const int wide = keyspage::documentHeight(label->text(), label->font(), 240);
    QVERIFY(label->minimumHeight() < narrow);
    QVERIFY(label->minimumHeight() >= wide);
}

void TestKeysPage::labelResizeRemeasures()
{
    SidebarWnd sidebar;
    auto *label = sidebar.findChild<QLabel *>("label_keys");
    const keyspage::HeightMemo &memo = SidebarWndTestAccess::keysHeight(sidebar);
    label->setMinimumHeight(0);
    keyspage::HeightMemo::forgetAll();
    const int layoutsBefore = memo.layouts();
    QResizeEvent resize(QSize(200, 50), QSize(100, 50));
    QCoreApplication::sendEvent(label, &resize);
    const int measured = label->minimumHeight();
    QVERIFY(measured > 0);
    QCOMPARE(memo.layouts(), layoutsBefore + 1);
    // The same resize again: nothing changed, so the page is not laid out again
    // (Qt itself ignores a minimum height set to the value it has).
    QCoreApplication::sendEvent(label, &resize);
    QCOMPARE(memo.layouts(), layoutsBefore + 1);
    QCOMPARE(label->minimumHeight(), measured);
}

void TestKeysPage::heightMemoFollowsEveryInput()
{
    const QString shortText = QStringLiteral("<p>") + QString("word ").repeated(60) + "</p>";
    const QString longText = shortText.repeated(2);
    QFont small = QApplication::font();
    small.setPixelSize(10);
    QFont large = small;
    large.setPixelSize(20);

    struct Step
    {
        QString html;
        QFont font;
        int width;
        bool laidOut; // not asked before: the page is laid out
    };
    // Each step changes one input from the one before, so a stale answer shows;
    // the repeated ones are answered from memory.
    const QList<Step> steps{{shortText, small, 200, true},  {shortText, small, 200, false},
                            {shortText, small, 120, true},  {shortText, large, 120, true},
                            {longText, large, 120, true},   {shortText, small, 200, false},
                            {longText, large, 120, false}};
    keyspage::HeightMemo::forgetAll();
    keyspage::HeightMemo memo;
    int layouts = 0;
    for (int i = 0; i < steps.size(); ++i) {
        const Step &step = steps[i];
        const int expected = keyspage::documentHeight(step.html, step.font, step.width);
        if (step.laidOut && i > 0)
            QVERIFY2(expected != keyspage::documentHeight(steps[i - 1].html, steps[i - 1].font, steps[i - 1].width),
                     qPrintable(QString("step %1 does not change the height").arg(i)));
        QCOMPARE(memo.height(step.html, step.font, step.width), expected);
        layouts += step.laidOut;
        QCOMPARE(memo.layouts(), layouts);
    }

    // The next viewer's sidebar asks what this one asked: nothing is laid out.
    keyspage::HeightMemo next;
    QCOMPARE(next.height(shortText, small, 120), keyspage::documentHeight(shortText, small, 120));
    QCOMPARE(next.layouts(), 0);

    // Recent answers only: after eight other widths the first is laid out again.
    for (int width = 300; width < 308; ++width)
        next.height(shortText, small, width);
    QCOMPARE(next.layouts(), 8);
    QCOMPARE(next.height(shortText, small, 200), keyspage::documentHeight(shortText, small, 200));
    QCOMPARE(next.layouts(), 9);
}

QTEST_MAIN(TestKeysPage)
#include "tst_keyspage.moc"
