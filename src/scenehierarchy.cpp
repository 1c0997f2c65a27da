#include "scenehierarchy.h"

#include "scaling.h"

#include <QSet>

#include <algorithm>

namespace scenehierarchy {

QList<Item> hoistSingleRoot(const QList<Item> &items)
{
    const auto isRoot = [](const Item &item) { return item.parentId < 0; };
    if (std::count_if(items.cbegin(), items.cend(), isRoot) != 1)
        return items;

    const int rootId = std::find_if(items.cbegin(), items.cend(), isRoot)->id;
    QList<Item> hoisted;
    hoisted.reserve(items.size() - 1);
    for (const Item &item : items) {
        if (isRoot(item))
            continue;
        Item copy = item;
        if (copy.parentId == rootId)
            copy.parentId = -1;
        hoisted.append(copy);
    }
    return hoisted;
}

bool sameStructure(const QList<Item> &items, const QHash<int, Row> &rows)
{
    if (rows.size() != items.size())
        return false;
    // A list that repeats an id never counts as unchanged, whatever the rows hold.
    QSet<int> seen;
    seen.reserve(items.size());
    return std::all_of(items.cbegin(), items.cend(), [&rows, &seen](const Item &item) {
        if (seen.contains(item.id))
            return false;
        seen.insert(item.id);
        const auto row = rows.constFind(item.id);
        return row != rows.cend() && row->name == item.name && row->parentId == item.parentId;
    });
}

int treeHeight(int visibleRows, int rowHeight, double scale)
{
    if (visibleRows <= 0)
        return 0;
    const qint64 content = qint64(visibleRows) * rowHeight + scaling::scaled(2, scale);
    return int(std::min<qint64>(content, scaling::scaled(180, scale)));
}

} // namespace scenehierarchy
