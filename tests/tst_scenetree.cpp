// The node tree of the sidebar: the pure decisions on row lists, the tree
// widget's palette, geometry and branch triangles, and its check-box delegate.

#include "scaling.h"
#include "scenehierarchy.h"
#include "scenetreewidget.h"

#include <QAbstractItemDelegate>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QtTest>

using scenehierarchy::Item;
using scenehierarchy::Row;

// Lets a QList<Item> travel through a QVariant, which addColumn() and QFETCH need. It has to stand
// at global scope, before the first use.
Q_DECLARE_METATYPE(QList<Item>)

namespace {

// Fields not named here, such as collapsed, keep their defaults.
Item item(int id, int parentId, const QString &name, bool visible = true)
{
    Item it;
    it.id = id;
    it.parentId = parentId;
    it.name = name;
    it.visible = visible;
    return it;
}

// Writes each item as id<parent:name, so "2<1:A1" is item 2 below item 1. One string makes order,
// parents and names comparable at once and readable in a failure; visibility is left out.
QString describe(const QList<Item> &items)
{
    QStringList parts;
    for (const Item &it : items)
        parts << QStringLiteral("%1<%2:%3").arg(it.id).arg(it.parentId).arg(it.name);
    return parts.join(QLatin1Char(' '));
}

// Keyed by id, as the tree's present rows are handed to sameStructure(). Two items with one id
// would leave a single row.
QHash<int, Row> rowsOf(const QList<Item> &items)
{
    QHash<int, Row> rows;
    for (const Item &it : items)
        rows.insert(it.id, Row{it.name, it.parentId});
    return rows;
}

// A shown tree with one checkable top-level row per name.
struct CheckTree
{
    SceneTreeWidget tree;
    // The tree owns the items; these pointers are only valid as long as it is.
    QList<QTreeWidgetItem *> rows;

    explicit CheckTree(const QStringList &names)
    {
        tree.setColumnCount(1);
        tree.setHeaderHidden(true);
        for (const QString &name : names) {
            auto *row = new QTreeWidgetItem(QStringList(name));
            row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
            // Setting a state is what gives the row a check box at all; the flag above only lets
            // the user change it.
            row->setCheckState(0, Qt::Checked);
            tree.addTopLevelItem(row);
            rows << row;
        }
        // Fixes the tree's minimum and maximum height, so the resize that follows can really reach
        // 200.
        tree.setTargetHeight(200);
        tree.resize(240, 200);
        tree.show();
    }

    // Builds by hand what the view would pass to its delegate. The rectangle comes from the
    // current layout, so a new option is needed after anything that moves the row.
    QStyleOptionViewItem optionFor(QTreeWidgetItem *row) const
    {
        QStyleOptionViewItem option;
        option.initFrom(&tree);
        option.rect = tree.visualItemRect(row);
        option.widget = &tree;
        option.font = tree.font();
        option.fontMetrics = QFontMetrics(tree.font());
        return option;
    }

    // Calls the delegate directly instead of clicking, because its return value, whether the event
    // was consumed, is not visible from outside the view. The position is in viewport coordinates,
    // like the row's rectangle.
    bool sendToDelegate(QEvent::Type type, Qt::MouseButton button, QTreeWidgetItem *row, QPoint pos)
    {
        QMouseEvent event(type, QPointF(pos), tree.viewport()->mapToGlobal(QPointF(pos)), button,
                          button, Qt::NoModifier);
        const QModelIndex index = tree.indexFromItem(row);
        return tree.itemDelegate()->editorEvent(&event, tree.model(), optionFor(row), index);
    }

    // A point inside the check box of the row, as the delegate places it.
    QPoint onIndicator(QTreeWidgetItem *row) const
    {
        const QRect rect = tree.visualItemRect(row);
        // The margin grows with the tree's ratio; the further 4 pixels lead from the box's edge
        // into it.
        return QPoint(rect.left() + scaling::scaled(2, tree.dpr()) + 4, rect.center().y());
    }
};

} // namespace

class TestSceneTree : public QObject
{
    Q_OBJECT

private slots:
    void hoistSingleRoot_data();
    void hoistSingleRoot();
    void sameStructure_data();
    void sameStructure();
    void treeHeight_data();
    void treeHeight();
    void singleLineText();
    void branchTriangleScalesWithDpr_data();
    void branchTriangleScalesWithDpr();
    void setDprAndTargetHeightBounds();
    void paletteStaysTransparent();
    void clickOnIndicatorToggles();
    void delegateEvents_data();
    void delegateEvents();
    void rowHeightHasScaledLowerBound();
    void uncheckedBoxIsVisible();
};

// A single item with a negative parent is taken out and its direct children become top-level with
// parent -1. With no such item, or more than one, the list comes back as it was.
void TestSceneTree::hoistSingleRoot_data()
{
    QTest::addColumn<QList<Item>>("items");
    QTest::addColumn<QString>("expected");

    QTest::newRow("one root, three children")
        << QList<Item>{item(0, -1, "Root"), item(1, 0, "A"), item(2, 0, "B"), item(3, 0, "C")}
        << "1<-1:A 2<-1:B 3<-1:C";
    // Only direct children move up: item 2 keeps parent 1, which still exists.
    QTest::newRow("grandchildren keep their parent")
        << QList<Item>{item(0, -1, "Root"), item(1, 0, "A"), item(2, 1, "A1")}
        << "1<-1:A 2<1:A1";
    QTest::newRow("two roots unchanged")
        << QList<Item>{item(0, -1, "R1"), item(1, 0, "A"), item(2, -1, "R2")}
        << "0<-1:R1 1<0:A 2<-1:R2";
    // Parent 5 is not in the list, but it is not negative either, so item 1 does not count as a
    // root.
    QTest::newRow("no root unchanged") << QList<Item>{item(1, 5, "A"), item(2, 1, "B")} << "1<5:A 2<1:B";
    QTest::newRow("root alone leaves nothing") << QList<Item>{item(0, -1, "Root")} << "";
    // Any negative parent marks a root, here -3, and the root may stand behind its children. Item
    // 1 comes before it and must still be moved up, so one pass that waits for the root would miss
    // it.
    QTest::newRow("root not first") << QList<Item>{item(1, 7, "A"), item(7, -3, "Root"), item(2, 7, "B")}
                                    << "1<-1:A 2<-1:B";
    QTest::newRow("empty") << QList<Item>{} << "";
}

void TestSceneTree::hoistSingleRoot()
{
    QFETCH(QList<Item>, items);
    QFETCH(QString, expected);
    QCOMPARE(describe(scenehierarchy::hoistSingleRoot(items)), expected);
}

// "items" is the new list and "existing" the rows already in the tree. They match when the ids,
// names and parents are the same.
void TestSceneTree::sameStructure_data()
{
    QTest::addColumn<QList<Item>>("items");
    QTest::addColumn<QList<Item>>("existing");
    QTest::addColumn<bool>("same");

    const QList<Item> base{item(1, -1, "A"), item(2, 1, "B"), item(3, -1, "C")};
    QList<Item> hidden = base;
    // A Row is made from a name and a parent only, so visibility and collapse cannot count as a
    // change of structure.
    hidden[1].visible = false;
    hidden[2].collapsed = true;
    QList<Item> renamed = base;
    renamed[1].name = "B2";
    QList<Item> moved = base;
    moved[2].parentId = 1;

    QTest::newRow("identical") << base << base << true;
    QTest::newRow("only visibility and collapse differ") << hidden << base << true;
    QTest::newRow("renamed") << renamed << base << false;
    QTest::newRow("reparented") << moved << base << false;
    QTest::newRow("one more item") << (base + QList<Item>{item(4, -1, "D")}) << base << false;
    QTest::newRow("one item fewer") << base.mid(0, 2) << base << false;
    QTest::newRow("empty tree") << base << QList<Item>{} << false;
    // Same count of ids, but the list names one of them twice.
    QTest::newRow("duplicate id in list")
        << QList<Item>{item(1, -1, "A"), item(1, -1, "A")} << QList<Item>{item(1, -1, "A"), item(2, -1, "B")}
        << false;
}

void TestSceneTree::sameStructure()
{
    QFETCH(QList<Item>, items);
    QFETCH(QList<Item>, existing);
    QFETCH(bool, same);
    QCOMPARE(scenehierarchy::sameStructure(items, rowsOf(existing)), same);
}

void TestSceneTree::treeHeight_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("rowHeight");
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("height");

    // Without rows there is no frame either, so the height is 0 and not 2.
    QTest::newRow("no rows") << 0 << 22 << 1.0 << 0;
    // Three rows of 22 make 66, and the frame adds 2.
    QTest::newRow("three rows") << 3 << 22 << 1.0 << 68;
    // Nine rows of 22 and the frame would be 200, which is cut to 180.
    QTest::newRow("cap at 180") << 9 << 22 << 1.0 << 180;
    // The row height is given already scaled, and only the frame is multiplied here: 3 * 44 + 2 *
    // 2 = 136.
    QTest::newRow("scale 2") << 3 << 44 << 2.0 << 136;
    // The cap grows with the scale as well: 9 * 44 + 4 = 400 is cut to 180 * 2 = 360.
    QTest::newRow("scale 2 cap") << 9 << 44 << 2.0 << 360;
    QTest::newRow("scale 1.25 frame rounds up") << 1 << 28 << 1.25 << 31; // 2.5 -> 3
}

void TestSceneTree::treeHeight()
{
    QFETCH(int, rows);
    QFETCH(int, rowHeight);
    QFETCH(double, scale);
    QFETCH(int, height);
    QCOMPARE(scenehierarchy::treeHeight(rows, rowHeight, scale), height);
}

void TestSceneTree::singleLineText()
{
    // Each separator becomes one space, so "\r\n" gives two. The literal is split after \x2028 and
    // \x2029 because c and d are hex digits and would otherwise be read as part of the escape.
    QCOMPARE(SceneTreeWidget::singleLineText(QStringLiteral("a\r\nb\x2028" "c\x2029" "d")),
             QStringLiteral("a  b c d"));
    QCOMPARE(SceneTreeWidget::singleLineText("plain"), QStringLiteral("plain"));
}

void TestSceneTree::branchTriangleScalesWithDpr_data()
{
    QTest::addColumn<double>("dpr");
    QTest::addColumn<bool>("expanded");
    QTest::addColumn<QRectF>("bounds");

    // Branch rect 0..27 wide, indentation 28: box 0..27, centre (14, 10).
    QTest::newRow("dpr 2 expanded") << 2.0 << true << QRectF(8, 10 - 2.7, 12, 2.7 + 3.9);
    // The expanded shape with its axes swapped about the same centre: 2.7 to the left and 3.9 to
    // the right of x = 14, and 6 above and below y = 10.
    QTest::newRow("dpr 2 collapsed") << 2.0 << false << QRectF(14 - 2.7, 4, 2.7 + 3.9, 12);
    // Half of the sizes at ratio 2 while the centre stays at (14, 10): the width runs from 11 to
    // 17.
    QTest::newRow("dpr 1 expanded") << 1.0 << true << QRectF(11, 10 - 1.35, 6, 1.35 + 1.95);
}

void TestSceneTree::branchTriangleScalesWithDpr()
{
    QFETCH(double, dpr);
    QFETCH(bool, expanded);
    QFETCH(QRectF, bounds);
    const QPolygonF triangle = SceneTreeWidget::branchTriangle(QRect(0, 0, 28, 20), 28, dpr, expanded);
    QCOMPARE(triangle.size(), 3);
    const QRectF actual = triangle.boundingRect();
    // The expected bounds are sums of decimal fractions such as 10 - 2.7, so they are compared
    // with a tolerance and not for equality.
    QVERIFY2(qAbs(actual.left() - bounds.left()) < 1e-9 && qAbs(actual.top() - bounds.top()) < 1e-9
                 && qAbs(actual.width() - bounds.width()) < 1e-9
                 && qAbs(actual.height() - bounds.height()) < 1e-9,
             qPrintable(QStringLiteral("%1,%2 %3x%4").arg(actual.left()).arg(actual.top())
                            .arg(actual.width()).arg(actual.height())));
}

void TestSceneTree::setDprAndTargetHeightBounds()
{
    SceneTreeWidget tree;
    tree.setDpr(0);
    QCOMPARE(tree.dpr(), 1.0);
    tree.setDpr(-2);
    QCOMPARE(tree.dpr(), 1.0);
    // NaN is tried on its own because every ordering comparison with it is false; a test such as
    // "ratio <= 0" alone would let it through.
    tree.setDpr(qQNaN());
    QCOMPARE(tree.dpr(), 1.0);
    tree.setDpr(1.5);
    QCOMPARE(tree.dpr(), 1.5);

    // A negative height becomes 0 and is never handed on to the size hints.
    tree.setTargetHeight(-5);
    QCOMPARE(tree.targetHeight(), 0);
    QCOMPARE(tree.sizeHint().height(), 0);
    tree.setTargetHeight(90);
    // Equal minimum and maximum make the height fixed, so a layout can neither stretch nor squeeze
    // the tree; the hints agree with it.
    QCOMPARE(tree.minimumHeight(), 90);
    QCOMPARE(tree.maximumHeight(), 90);
    QCOMPARE(tree.sizeHint().height(), 90);
    QCOMPARE(tree.minimumSizeHint().height(), 90);
}

void TestSceneTree::paletteStaysTransparent()
{
    SceneTreeWidget tree;
    const auto isTransparent = [](const QWidget *w) {
        // A palette keeps its colours per group, so a background could be clear in an active
        // window and opaque in an inactive one. All three groups are looked at.
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            if (w->palette().color(group, QPalette::Base) != QColor(Qt::transparent)
                || w->palette().color(group, QPalette::Window) != QColor(Qt::transparent))
                return false;
        }
        return true;
    };
    QVERIFY(isTransparent(&tree));
    QVERIFY(isTransparent(tree.viewport()));

    // A new opaque palette, as a theme switch hands it down, is made transparent again.
    QPalette opaque;
    opaque.setColor(QPalette::Base, Qt::white);
    opaque.setColor(QPalette::Window, Qt::gray);
    opaque.setColor(QPalette::WindowText, Qt::darkBlue);
    tree.setPalette(opaque);
    QVERIFY(isTransparent(&tree));
    // Only the backgrounds are replaced; the text colour of the new palette has to come through.
    QCOMPARE(tree.palette().color(QPalette::WindowText), QColor(Qt::darkBlue));

    // Set on the viewport directly, the palette does not pass through the tree, so it stays opaque
    // until ensureTransparentBackground() is called.
    tree.viewport()->setPalette(opaque);
    QVERIFY(!isTransparent(tree.viewport()));
    tree.ensureTransparentBackground();
    QVERIFY(isTransparent(tree.viewport()));
}

void TestSceneTree::clickOnIndicatorToggles()
{
    CheckTree fixture({"A", "B"});
    QVERIFY(QTest::qWaitForWindowExposed(&fixture.tree));
    // Created after the rows, so setting their first check states is not counted.
    QSignalSpy changed(&fixture.tree, &QTreeWidget::itemChanged);

    // A real click, press and release, through the view. It must change the state exactly once and
    // only in the row that was hit.
    QTest::mouseClick(fixture.tree.viewport(), Qt::LeftButton, {}, fixture.onIndicator(fixture.rows[1]));
    QCOMPARE(fixture.rows[1]->checkState(0), Qt::Unchecked);
    QCOMPARE(fixture.rows[0]->checkState(0), Qt::Checked);
    QCOMPARE(changed.count(), 1);

    // Far right on the text: no toggle.
    const QRect rect = fixture.tree.visualItemRect(fixture.rows[0]);
    QTest::mouseClick(fixture.tree.viewport(), Qt::LeftButton, {}, QPoint(rect.right() - 4, rect.center().y()));
    QCOMPARE(fixture.rows[0]->checkState(0), Qt::Checked);
    QCOMPARE(changed.count(), 1);
}

void TestSceneTree::delegateEvents_data()
{
    // The enums are stored as int here and cast back in delegateEvents().
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("onIndicator");
    QTest::addColumn<bool>("consumed");
    QTest::addColumn<bool>("toggled");

    // The toggle happens on the release of the left button over the box. "consumed" is what
    // editorEvent() returns, "toggled" whether the state changed.
    QTest::newRow("left release on box") << int(QEvent::MouseButtonRelease) << int(Qt::LeftButton) << true << true << true;
    QTest::newRow("left release on text") << int(QEvent::MouseButtonRelease) << int(Qt::LeftButton) << false << false << false;
    // Consumed, so that the view does not act on it, but without a toggle: the releases of a
    // double click already toggle by themselves, and a third change would leave the wrong state.
    QTest::newRow("double click on box") << int(QEvent::MouseButtonDblClick) << int(Qt::LeftButton) << true << true << false;
    QTest::newRow("double click on text") << int(QEvent::MouseButtonDblClick) << int(Qt::LeftButton) << false << false << false;
    // The press is left to the view and changes nothing yet.
    QTest::newRow("press on box") << int(QEvent::MouseButtonPress) << int(Qt::LeftButton) << true << false << false;
    QTest::newRow("right release on box") << int(QEvent::MouseButtonRelease) << int(Qt::RightButton) << true << false << false;
}

void TestSceneTree::delegateEvents()
{
    QFETCH(int, type);
    QFETCH(int, button);
    QFETCH(bool, onIndicator);
    QFETCH(bool, consumed);
    QFETCH(bool, toggled);

    CheckTree fixture({"A long row name"});
    QTreeWidgetItem *row = fixture.rows[0];
    const QRect rect = fixture.tree.visualItemRect(row);
    const QPoint pos = onIndicator ? fixture.onIndicator(row) : QPoint(rect.right() - 4, rect.center().y());
    QCOMPARE(fixture.sendToDelegate(QEvent::Type(type), Qt::MouseButton(button), row, pos), consumed);
    // The row starts out checked, so unchecked is the proof of a toggle.
    QCOMPARE(row->checkState(0), toggled ? Qt::Unchecked : Qt::Checked);
}

void TestSceneTree::rowHeightHasScaledLowerBound()
{
    CheckTree fixture({"A"});
    // Set before the option is built and the hint is asked for. At ratio 2 the lower bound is 2 *
    // 22 = 44, the row height treeHeight_data() uses for scale 2.
    fixture.tree.setDpr(2);
    const QModelIndex index = fixture.tree.indexFromItem(fixture.rows[0]);
    QStyleOptionViewItem option = fixture.optionFor(fixture.rows[0]);
    const QSize hint = fixture.tree.itemDelegate()->sizeHint(option, index);
    QVERIFY2(hint.height() >= 44, qPrintable(QString::number(hint.height())));

    // Without a check state the base delegate answers.
    fixture.tree.addTopLevelItem(new QTreeWidgetItem(QStringList("plain")));
    const QModelIndex plainIndex = fixture.tree.model()->index(1, 0);
    // Shows that the bound applies only to rows with a check box, and that 44 above did not simply
    // come from the font.
    QVERIFY(fixture.tree.itemDelegate()->sizeHint(option, plainIndex).height() < 44);
}

void TestSceneTree::uncheckedBoxIsVisible()
{
    // Fusion fills and outlines the box with Base and Window, which the tree
    // itself has made transparent.
    std::unique_ptr<QStyle> fusion(QStyleFactory::create("Fusion"));
    // Supplies the opaque background behind the transparent tree, as a sidebar would. It is
    // declared after the style and so destroyed before it, together with the tree.
    QWidget surroundings;
    surroundings.setPalette(fusion->standardPalette());
    surroundings.setAutoFillBackground(true);
    auto *tree = new SceneTreeWidget(&surroundings);
    // setStyle() does not take ownership, so the unique_ptr has to live longer than the tree.
    tree->setStyle(fusion.get());
    tree->setColumnCount(1);
    tree->setHeaderHidden(true);
    auto *row = new QTreeWidgetItem(QStringList("hidden node"));
    row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
    row->setCheckState(0, Qt::Unchecked);
    tree->addTopLevelItem(row);
    tree->setGeometry(0, 0, 200, 60);
    tree->setTargetHeight(60);
    surroundings.resize(200, 60);
    surroundings.show();
    QVERIFY(QTest::qWaitForWindowExposed(&surroundings));

    const QRect rowRect = tree->visualItemRect(row);
    const QImage image = tree->viewport()->grab().toImage();
    QSet<QRgb> colours;
    // Samples the first 20 pixels along the middle of the row, where the box lies. If box and
    // outline were drawn in transparent colours, only the single background colour would be found.
    for (int x = rowRect.left(); x < rowRect.left() + 20; ++x)
        colours.insert(image.pixel(x, rowRect.center().y()));
    QVERIFY2(colours.size() > 1, "the unchecked box is not drawn");
}

QTEST_MAIN(TestSceneTree)
#include "tst_scenetree.moc"
