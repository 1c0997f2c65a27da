// Which scene nodes to set so that every node shows again the visibility it had
// when the file was first added, given that the engine passes a node's new
// visibility on to its descendants.
#pragma once

#include <QHash>
#include <QList>

namespace visibilityreset {

struct Node
{
    int id = -1;
    int parentId = -1;
    bool visible = true;
};

struct Change
{
    int id = -1;
    bool visible = true;
};

// `hierarchy` lists parents before their children; a node missing from
// `firstLoad` is wanted visible. Answers the changes in the order to apply them.
QList<Change> changesToRestore(const QList<Node> &hierarchy, const QHash<int, bool> &firstLoad);

} // namespace visibilityreset
