// The Scene group of the sidebar: filling the node tree from a flat list and
// keeping the tree exactly as tall as its visible rows.

#include "scaling.h"
#include "scenetreewidget.h"
#include "sidebarwnd.h"
#include "ui_sidebarwnd.h"

#include <QHash>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QStringList>

#include <algorithm>
#include <functional>

namespace {

// The whole name, which a narrow sidebar cuts, and the names of the nodes
// above it, which tell apart two nodes named alike.
QString nodeToolTip(const SidebarWnd::SceneNodeItem &node, const QHash<int, const SidebarWnd::SceneNodeItem *> &byId)
{
    QStringList above;
    // A parent chain that loops ends once every node has been named.
    for (const SidebarWnd::SceneNodeItem *up = byId.value(node.parentId); up && above.size() < byId.size();
         up = byId.value(up->parentId))
        above.prepend(up->name);
    return above.isEmpty() ? node.name : node.name + QStringLiteral("\nin ") + above.join(QStringLiteral(" / "));
}

// Every row of the tree, depth first.
void forEachRow(const QTreeWidget *tree, const std::function<void(QTreeWidgetItem *)> &visit)
{
    std::function<void(QTreeWidgetItem *)> walk = [&](QTreeWidgetItem *row) {
        visit(row);
        for (int i = 0; i < row->childCount(); ++i)
            walk(row->child(i));
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        walk(tree->topLevelItem(i));
}

int visibleRowCount(const QTreeWidgetItem *row)
{
    int count = 1;
    if (row->isExpanded()) {
        for (int i = 0; i < row->childCount(); ++i)
            count += visibleRowCount(row->child(i));
    }
    return count;
}

int nodeId(const QTreeWidgetItem *row)
{
    return row->data(0, Qt::UserRole).toInt();
}

} // namespace

void SidebarWnd::setSceneHierarchy(const QList<SceneNodeItem> &items)
{
    const QScopedValueRollback<bool> guard(m_updating, true);
    SceneTreeWidget *tree = m_ui->treeWidget_scene;

    // A single root is the file itself; its children read better as the top rows.
    const QList<SceneNodeItem> nodes = scenehierarchy::hoistSingleRoot(items);
    m_ui->widget_grp_scene->setVisible(!nodes.isEmpty());
    if (nodes.isEmpty()) {
        tree->clear();
        tree->setTargetHeight(0);
        return;
    }

    QHash<int, QTreeWidgetItem *> rowsById;
    QHash<int, scenehierarchy::Row> existing;
    forEachRow(tree, [&](QTreeWidgetItem *row) {
        const int id = nodeId(row);
        rowsById.insert(id, row);
        existing.insert(id, {row->text(0), row->parent() ? nodeId(row->parent()) : -1});
    });

    // Visibility changes keep the rows, and with them whatever the user expanded.
    if (scenehierarchy::sameStructure(nodes, existing)) {
        {
            // Told of each row, the view would look up that row's place among
            // all rows above it: the whole tree is repainted once instead.
            const QSignalBlocker quiet(tree->model());
            for (const SceneNodeItem &node : nodes)
                rowsById.value(node.id)->setCheckState(0, node.visible ? Qt::Checked : Qt::Unchecked);
        }
        tree->viewport()->update();
        return;
    }

    tree->clear();
    tree->setRootIsDecorated(std::any_of(nodes.cbegin(), nodes.cend(),
                                         [](const SceneNodeItem &node) { return node.parentId >= 0; }));
    QHash<int, QTreeWidgetItem *> created;
    QHash<int, const SceneNodeItem *> byId;
    for (const SceneNodeItem &node : nodes)
        byId.insert(node.id, &node);
    for (const SceneNodeItem &node : nodes) {
        auto *row = new QTreeWidgetItem(QTreeWidgetItem::Type);
        row->setText(0, node.name);
        row->setToolTip(0, nodeToolTip(node, byId));
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(0, node.visible ? Qt::Checked : Qt::Unchecked);
        row->setData(0, Qt::UserRole, node.id);
        if (QTreeWidgetItem *parent = created.value(node.parentId))
            parent->addChild(row);
        else
            tree->addTopLevelItem(row);
        row->setExpanded(!node.collapsed);
        created.insert(node.id, row);
    }
    updateSceneTreeHeight();
}

void SidebarWnd::updateSceneTreeHeight()
{
    SceneTreeWidget *tree = m_ui->treeWidget_scene;
    int rows = 0;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        rows += visibleRowCount(tree->topLevelItem(i));

    int rowHeight = scaling::scaled(22, m_dpr);
    if (rows > 0 && tree->model()) {
        const QModelIndex first = tree->model()->index(0, 0);
        if (first.isValid())
            rowHeight = std::max(rowHeight, tree->sizeHintForIndex(first).height());
    }
    tree->setTargetHeight(scenehierarchy::treeHeight(rows, rowHeight, m_dpr));
}

void SidebarWnd::relayoutSceneTree()
{
    SceneTreeWidget *tree = m_ui->treeWidget_scene;
    tree->doItemsLayout();
    tree->viewport()->update();
}
