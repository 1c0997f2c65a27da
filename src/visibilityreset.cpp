#include "visibilityreset.h"

namespace visibilityreset {

QList<Change> changesToRestore(const QList<Node> &hierarchy, const QHash<int, bool> &firstLoad)
{
    QList<Change> changes;
    // What each node shows after the changes so far, where they reached it.
    QHash<int, bool> changed;
    for (const Node &node : hierarchy) {
        bool current = node.visible;
        const auto inherited = changed.constFind(node.parentId);
        if (inherited != changed.constEnd()) {
            current = *inherited;
            changed[node.id] = current;
        }
        const bool wanted = firstLoad.value(node.id, true);
        if (current != wanted) {
            changes.append({node.id, wanted});
            changed[node.id] = wanted;
        }
    }
    return changes;
}

} // namespace visibilityreset
