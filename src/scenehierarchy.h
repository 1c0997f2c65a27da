// The rows of the sidebar's node tree as plain records, and the decisions taken
// on them before any widget is touched: hoisting a single root, recognising an
// unchanged structure, and the height the tree asks for.
#pragma once

#include <QHash>
#include <QList>
#include <QString>

namespace scenehierarchy {

// One scene node as the sidebar shows it.
struct Item
{
    int id = -1;
    int parentId = -1; // negative for a root
    QString name;
    bool visible = true;
    bool collapsed = false;
};

// What an existing tree row says about itself, keyed by its node id elsewhere.
struct Row
{
    QString name;
    int parentId = -1; // -1 for a top-level row
};

// With exactly one root, the list without it, its children promoted to roots;
// otherwise the list unchanged. Order is kept.
QList<Item> hoistSingleRoot(const QList<Item> &items);

// True when `rows` (existing rows by node id) already hold exactly these items
// with the same names and parents, so only check states need refreshing.
bool sameStructure(const QList<Item> &items, const QHash<int, Row> &rows);

// Height of a tree showing `visibleRows` rows of `rowHeight`: 0 for none, else
// the rows plus a 2-pixel frame, capped at 180 pixels (all scaled by `scale`).
int treeHeight(int visibleRows, int rowHeight, double scale);

} // namespace scenehierarchy
