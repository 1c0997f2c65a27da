// F3DWidget: the scene's node tree and the visibility of its nodes.

#include "f3dwidget.h"

#include "librarycall.h"
#include "visibilityreset.h"

#include <f3d/engine.h>
#include <f3d/scene.h>

QList<F3DWidget::SceneNode> F3DWidget::getSceneHierarchy()
{
    QList<SceneNode> nodes;
    if (!m_engine)
        return nodes;
    // On an error the list is answered as far as it was built.
    librarycall::attempt([&] {
        const std::vector<f3d::node_state_t> records = m_engine->getScene().getSceneHierarchy();
        nodes.reserve(qsizetype(records.size()));
        for (const f3d::node_state_t &record : records)
            nodes.append({record.id, record.parentId, record.level, QString::fromStdString(record.label),
                          record.visible, record.hasChildren, record.collapsed});
    });
    return nodes;
}

bool F3DWidget::setNodeVisibility(int id, bool visible)
{
    if (!m_engine || m_loadPending)
        return false;
    if (!librarycall::attempt([&] { m_engine->getScene().setNodeVisibility(id, visible); })) {
        emit sigError(QStringLiteral("Failed to update node visibility"));
        return false;
    }
    requestRender();
    return true;
}

bool F3DWidget::resetSceneVisibility()
{
    if (!m_engine || m_loadPending)
        return false;
    QList<visibilityreset::Node> hierarchy;
    for (const SceneNode &node : getSceneHierarchy())
        hierarchy.append({node.id, node.parentId, node.visible});
    const bool reset = librarycall::attempt([&] {
        for (const visibilityreset::Change &change : visibilityreset::changesToRestore(hierarchy, m_nodeVisibility))
            m_engine->getScene().setNodeVisibility(change.id, change.visible);
    });
    if (!reset) {
        emit sigError(QStringLiteral("Failed to reset scene visibility"));
        return false;
    }
    requestRender();
    return true;
}
