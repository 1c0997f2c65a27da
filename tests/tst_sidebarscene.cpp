// The sidebar's Scene group: filling the node tree from node lists, keeping
// rows across visibility updates, reporting toggles, and the tree's height.

#include "scaling.h"
#include "scenetreewidget.h"
#include "sidebarwnd.h"

#include <QSignalSpy>
#include <QtTest>

using Node = SidebarWnd::SceneNodeItem;

namespace {

// The defaults give a visible, expanded node, so a test spells out just what it is about. A
// parentId of -1 marks a node without a parent.
Node node(int id, int parentId, const QString &name, bool visible = true, bool collapsed = false)
{
    Node n;
    n.id = id;
    n.parentId = parentId;
    n.name = name;
    n.visible = visible;
    n.collapsed = collapsed;
    return n;
}

// Root 0 with three leaves.
QList<Node> oneRootThreeLeaves()
{
    return {node(0, -1, "Root"), node(1, 0, "A"), node(2, 0, "B"), node(3, 0, "C")};
}

// Members are initialised in declaration order, so sidebar has to stay first: tree and visibility
// are both made from it. The tree pointer does not own anything; the widget goes with the sidebar.
struct Shown
{
    SidebarWnd sidebar;
    SceneTreeWidget *tree;
    QSignalSpy visibility;

    Shown()
        : tree(sidebar.findChild<SceneTreeWidget *>("treeWidget_scene")),
          visibility(&sidebar, &SidebarWnd::sigNodeVisibilityChanged)
    {
        // show() returns before the window system has exposed the window. Tests that paint or
        // click have to wait for that themselves.
        sidebar.show();
    }

    QWidget *group() const { return sidebar.findChild<QWidget *>("widget_grp_scene"); }

    QList<QTreeWidgetItem *> allRows() const
    {
        QList<QTreeWidgetItem *> rows;
        // The iterator goes depth first, a parent before its children, and also visits children of
        // collapsed rows. Indices into the result follow that order.
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            rows << *it;
        return rows;
    }

    // The height of one row as the tree is expected to count it: 22 scaled pixels, or the size
    // hint of the first row if that is taller. Call it after the tree has been filled, and again
    // after a rescale.
    int rowHeight() const
    {
        return std::max(scaling::scaled(22, tree->dpr()), tree->sizeHintForIndex(tree->model()->index(0, 0)).height());
    }
};

// Counts the paint events a widget receives.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // The event must go on to the widget. Returning true would swallow it, and the viewport
        // would not be painted at all.
        return false;
    }
};

} // namespace

class TestSidebarScene : public QObject
{
    Q_OBJECT

private slots:
    void singleRootIsHoisted();
    void twoRootsAreDecorated();
    void toolTipsGiveTheWholeNameAndItsPlace();
    void visibilityUpdateKeepsRows();
    void visibilityUpdateRepaintsTheTree();
    void structureChangeRebuilds();
    void duplicateIdsAlwaysRebuild();
    void unknownParentBecomesTopLevel();
    void collapsedRowAndManualExpansion();
    void heightIsCapped();
    void emptyListHidesGroup();
    void clickOnIndicatorEmitsVisibility();
    void rescaleKeepsHeightInStep();
};

void TestSidebarScene::singleRootIsHoisted()
{
    Shown shown;
    shown.sidebar.setSceneHierarchy(oneRootThreeLeaves());
    QVERIFY(!shown.group()->isHidden());
    // The lone root gets no row of its own; its three children move up to the top level. With
    // nothing left to expand, the tree drops its root decoration as well.
    QCOMPARE(shown.tree->topLevelItemCount(), 3);
    QCOMPARE(shown.tree->topLevelItem(0)->text(0), QStringLiteral("A"));
    // The node id travels with the row in Qt::UserRole, so a toggle can be reported by id rather
    // than by position.
    QCOMPARE(shown.tree->topLevelItem(2)->data(0, Qt::UserRole).toInt(), 3);
    QVERIFY(!shown.tree->rootIsDecorated());
    QCOMPARE(shown.allRows().size(), 3);
    // Three rows plus 2 px: with rows of 22 px that makes 68.
    QCOMPARE(shown.tree->targetHeight(), 3 * shown.rowHeight() + 2);
    // Filling sets check states, which must not come out as if the user had toggled a node.
    QCOMPARE(shown.visibility.count(), 0);
}

void TestSidebarScene::twoRootsAreDecorated()
{
    Shown shown;
    shown.sidebar.setSceneHierarchy({node(0, -1, "R1"), node(1, 0, "A"), node(2, -1, "R2"), node(3, 2, "B")});
    QCOMPARE(shown.tree->topLevelItemCount(), 2);
    QVERIFY(shown.tree->rootIsDecorated());
    QCOMPARE(shown.tree->topLevelItem(1)->child(0)->text(0), QStringLiteral("B"));
    // A node not marked as collapsed starts expanded.
    QVERIFY(shown.tree->topLevelItem(0)->isExpanded());
    QVERIFY(shown.tree->topLevelItem(0)->flags() & Qt::ItemIsUserCheckable);
}

void TestSidebarScene::toolTipsGiveTheWholeNameAndItsPlace()
{
    Shown shown;
    const QString longName = QString("Housing_Left_Front_Bracket_").repeated(4) + "M6";
    shown.sidebar.setSceneHierarchy({node(0, -1, "Left"), node(1, 0, "Bolt"), node(2, 0, longName), node(3, -1, "Right"),
                                     node(4, 3, "Bolt")});
    // Depth first, the rows are Left, Bolt, the long name, Right, Bolt, so the two bolts are rows
    // 1 and 4.
    const QList<QTreeWidgetItem *> rows = shown.allRows();
    QCOMPARE(rows.size(), 5);
    // The sidebar is too narrow for the long name: the row cuts it, its tooltip does not.
    QVERIFY(shown.tree->fontMetrics().horizontalAdvance(longName) > shown.tree->viewport()->width());
    // A row below a parent adds a second line naming it; a top-level row has just its own name.
    QCOMPARE(rows[2]->toolTip(0), longName + "\nin Left");
    QCOMPARE(rows[0]->toolTip(0), QString("Left"));
    // Two bolts, told apart by where they sit.
    QCOMPARE(rows[1]->toolTip(0), QString("Bolt\nin Left"));
    QCOMPARE(rows[4]->toolTip(0), QString("Bolt\nin Right"));
}

void TestSidebarScene::visibilityUpdateKeepsRows()
{
    Shown shown;
    QList<Node> nodes{node(0, -1, "R1"), node(1, 0, "A"), node(2, 0, "B", true, true), node(3, 2, "C"),
                      node(4, -1, "R2")};
    shown.sidebar.setSceneHierarchy(nodes);
    // These pointers identify the rows. Finding the same ones after the update shows that the
    // items were kept, not recreated with equal content.
    const QList<QTreeWidgetItem *> before = shown.allRows();
    shown.tree->topLevelItem(0)->child(1)->setExpanded(true); // the user opens the collapsed row
    QCOMPARE(shown.visibility.count(), 0);

    nodes[1].visible = false;
    nodes[2].collapsed = true; // collapse state is not re-applied to kept rows
    // Clearing a tree widget resets its model, so counting resets reveals a rebuild.
    QSignalSpy cleared(shown.tree->model(), &QAbstractItemModel::modelReset);
    // Ids, parents, names and order are unchanged; just visible and collapsed differ. That is what
    // allows the rows to be kept.
    shown.sidebar.setSceneHierarchy(nodes);
    QCOMPARE(cleared.count(), 0);
    QCOMPARE(shown.allRows(), before);
    QCOMPARE(before[1]->checkState(0), Qt::Unchecked);
    for (QTreeWidgetItem *row : before) {
        if (row != before[1])
            QCOMPARE(row->checkState(0), Qt::Checked);
    }
    QVERIFY(before[2]->isExpanded());
    QCOMPARE(shown.visibility.count(), 0);
}

void TestSidebarScene::visibilityUpdateRepaintsTheTree()
{
    Shown shown;
    QList<Node> nodes = oneRootThreeLeaves();
    shown.sidebar.setSceneHierarchy(nodes);
    QVERIFY(QTest::qWaitForWindowExposed(&shown.sidebar));
    QVERIFY(shown.tree->isVisible());
    // Lets paints still pending from showing the window finish, so that they are not counted as
    // the effect of the update.
    QTest::qWait(50);
    const QImage before = shown.tree->viewport()->grab().toImage();
    // Installed after the first grab, because grab() itself makes the viewport paint.
    PaintCounter counter(shown.tree->viewport());

    // The rows are updated quietly: the tree must still be repainted to show them.
    nodes[2].visible = false;
    shown.sidebar.setSceneHierarchy(nodes);
    // A repaint is queued, not done at once. QTRY_VERIFY runs the event loop until it arrives or
    // the time is up.
    QTRY_VERIFY(counter.paints > 0);
    QCOMPARE(shown.tree->topLevelItem(1)->checkState(0), Qt::Unchecked);
    QVERIFY(shown.tree->viewport()->grab().toImage() != before);
    QCOMPARE(shown.visibility.count(), 0);
}

void TestSidebarScene::structureChangeRebuilds()
{
    Shown shown;
    QList<Node> nodes = oneRootThreeLeaves();
    shown.sidebar.setSceneHierarchy(nodes);
    QSignalSpy cleared(shown.tree->model(), &QAbstractItemModel::modelReset);
    // A new name is enough to count as a change of structure, even with the same ids and parents.
    nodes[2].name = "B renamed";
    shown.sidebar.setSceneHierarchy(nodes);
    QVERIFY(cleared.count() > 0);
    QCOMPARE(shown.tree->topLevelItem(1)->text(0), QStringLiteral("B renamed"));
    QCOMPARE(shown.tree->topLevelItemCount(), 3);
    QCOMPARE(shown.visibility.count(), 0);
}

void TestSidebarScene::duplicateIdsAlwaysRebuild()
{
    Shown shown;
    // With id 5 used twice, an id no longer identifies one row. Even an identical list then leads
    // to a rebuild, and both rows are shown.
    const QList<Node> nodes{node(5, -1, "A"), node(5, -1, "B"), node(6, -1, "C")};
    shown.sidebar.setSceneHierarchy(nodes);
    QCOMPARE(shown.tree->topLevelItemCount(), 3);
    QSignalSpy cleared(shown.tree->model(), &QAbstractItemModel::modelReset);
    shown.sidebar.setSceneHierarchy(nodes);
    QVERIFY(cleared.count() > 0);
    QCOMPARE(shown.tree->topLevelItemCount(), 3);
}

void TestSidebarScene::unknownParentBecomesTopLevel()
{
    Shown shown;
    // Node 2 names a parent that comes later; node 3 one that never comes.
    shown.sidebar.setSceneHierarchy({node(1, -1, "R1"), node(2, 4, "early"), node(4, -1, "R2"), node(3, 99, "orphan")});
    // A parent is found only if it comes earlier in the list; otherwise the node goes to the top
    // level at its place in the list. The rows are R1, early, R2, orphan.
    QCOMPARE(shown.tree->topLevelItemCount(), 4);
    QCOMPARE(shown.tree->topLevelItem(1)->text(0), QStringLiteral("early"));
    QCOMPARE(shown.tree->topLevelItem(3)->text(0), QStringLiteral("orphan"));
    QVERIFY(shown.tree->rootIsDecorated());
}

void TestSidebarScene::collapsedRowAndManualExpansion()
{
    Shown shown;
    shown.sidebar.setSceneHierarchy({node(1, -1, "R1"), node(2, 1, "Group", true, true), node(3, 2, "X"),
                                     node(4, 2, "Y"), node(5, -1, "R2")});
    QTreeWidgetItem *group = shown.tree->topLevelItem(0)->child(0);
    QVERIFY(!group->isExpanded());
    const int rowHeight = shown.rowHeight();
    // R1, Group and R2 can be seen; X and Y join them once Group is open, which makes the five
    // rows below.
    QCOMPARE(shown.tree->targetHeight(), 3 * rowHeight + 2);

    group->setExpanded(true);
    // No sidebar call comes in between: expanding a row must itself make the tree work out its
    // height again.
    QCOMPARE(shown.tree->targetHeight(), 5 * rowHeight + 2);
    QCOMPARE(shown.tree->height(), shown.tree->targetHeight());
    group->setExpanded(false);
    QCOMPARE(shown.tree->targetHeight(), 3 * rowHeight + 2);
}

void TestSidebarScene::heightIsCapped()
{
    Shown shown;
    QList<Node> nodes;
    for (int i = 0; i < 20; ++i)
        nodes << node(i, -1, QStringLiteral("Node %1").arg(i));
    shown.sidebar.setSceneHierarchy(nodes);
    // Twenty rows need at least 20 x 22 + 2 = 442 px, so the cap of 180 applies.
    QCOMPARE(shown.tree->targetHeight(), 180);
}

void TestSidebarScene::emptyListHidesGroup()
{
    Shown shown;
    shown.sidebar.setSceneHierarchy(oneRootThreeLeaves());
    shown.sidebar.setSceneHierarchy({});
    QVERIFY(shown.group()->isHidden());
    QCOMPARE(shown.tree->topLevelItemCount(), 0);
    QCOMPARE(shown.tree->targetHeight(), 0);

    // A lone root leaves nothing to show either.
    shown.sidebar.setSceneHierarchy({node(0, -1, "Root")});
    QVERIFY(shown.group()->isHidden());
}

void TestSidebarScene::clickOnIndicatorEmitsVisibility()
{
    Shown shown;
    shown.sidebar.setSceneHierarchy(oneRootThreeLeaves());
    QVERIFY(QTest::qWaitForWindowExposed(&shown.sidebar));
    QTreeWidgetItem *row = shown.tree->topLevelItem(1);
    const QRect rect = shown.tree->visualItemRect(row);
    // A point 6 px into the row lands on the check box; a click on the name would not toggle it.
    // The rectangle is read after exposure, when the rows have been laid out.
    QTest::mouseClick(shown.tree->viewport(), Qt::LeftButton, {}, QPoint(rect.left() + 6, rect.center().y()));
    QCOMPARE(shown.visibility.count(), 1);
    // The arguments are the node id and the new visibility. Id 2 sits in row 1, so a row index
    // sent by mistake would show.
    QCOMPARE(shown.visibility.first(), (QVariantList{2, false}));
    QCOMPARE(row->checkState(0), Qt::Unchecked);
    // Children are left alone: the view decides what hiding a parent means.
    QTest::mouseClick(shown.tree->viewport(), Qt::LeftButton, {}, QPoint(rect.left() + 6, rect.center().y()));
    QCOMPARE(shown.visibility.last(), (QVariantList{2, true}));
}

void TestSidebarScene::rescaleKeepsHeightInStep()
{
    Shown shown;
    shown.sidebar.setSceneHierarchy(oneRootThreeLeaves());
    shown.sidebar.updateDPR(2);
    QCOMPARE(shown.tree->dpr(), 2.0);
    QVERIFY(shown.rowHeight() >= 44);
    // Border and cap grow with the scale, from 2 to 4 and from 180 to 360. Rows of 44 px give 3 x
    // 44 + 4 = 136, below the cap; taller fonts may reach it.
    QCOMPARE(shown.tree->targetHeight(), std::min(3 * shown.rowHeight() + 4, 360));
}

QTEST_MAIN(TestSidebarScene)
#include "tst_sidebarscene.moc"
