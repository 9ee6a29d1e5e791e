// The two walks over a scene: every node for a visitor, and chosen paths for drawing.

#include "Renderer3D/Draw3dInfo.h"
#include "base/OnScopeExit.h"
#include "gl/ScopedState.h"
#include "view3d/scene/NodeList.h"

namespace Yx3d {

// Results are combined as bits on the way up. The loop over the children tests only Stop, so one
// child's SkipChildren does not keep its siblings from being walked.
int _3Object::traverseVisitor(_3ObjectVisitor& visitor, Walk walk)
{
    const unsigned level = visitor.currentLevel;
    if (level > visitor.maxLevel)
        return Visit::SkipChildren;

    // Nodes above firstLevel are passed through without a visit. With firstLevel and maxLevel both
    // 1 and a start at level 0, just the direct children are visited.
    const bool visited = level >= visitor.firstLevel;
    int result = visited && walk != Walk::PostOrder ? visitor.visit(this) : Visit::Continue;
    if (result == Visit::Continue) {
        visitor.currentLevel = level + 1;
        // Runs at the end of this block, so the closing visit below sees the node's own level
        // again, not that of its children.
        const Yx::OnScopeExit restoreLevel([&] { visitor.currentLevel = level; });
        SmartPtr<_3Object> last;
        for (size_t position = 0, count = getNumChildren(); position < count && !(result & Visit::Stop); ++position) {
            const auto child = getChild(position);
            auto* node = dynamicCast<_3Object>(child.get());
            // Only the first child that comes last is held back. With children A, L1, B, L2, where
            // both L nodes ask to be last, the order is A, B, L2, L1.
            if (node && !last && node->comesLast())
                last = node;
            else if (node)
                result |= node->traverseVisitor(visitor, walk);
        }
        if (last && !(result & Visit::Stop))
            result |= last->traverseVisitor(visitor, walk);
    }

    if (!visited || walk == Walk::PreOrder)
        return result;
    // In a PreAndDone walk visitDone follows each visit, even one that returned SkipChildren or
    // Stop, so a visitor can undo here what it set up there.
    return result | (walk == Walk::PostOrder ? visitor.visit(this) : visitor.visitDone(this));
}

// Each path runs upwards, from the selected node at index 0 to the child of this node. Selecting B
// below A below this node gives [B, A].
SmartPtr<NodeList> _3Object::createNodeList(const Yx::SelectionList& selection) const
{
    const auto list = make<NodeList>();
    for (const auto& selected : selection) {
        auto* node = dynamicCast<_3Object>(selected.get());
        if (!node)
            continue;
        const unsigned path = list->addPath();
        for (; node && node != this; node = dynamicCast<_3Object>(node->getParent()))
            list->addToPath(path, node);
    }
    return list;
}

/// Draws one path after another from the top down, and keeps open the nodes that the next path has too.
class PathDrawer {
public:
    PathDrawer(Draw3dInfo& info, bool onlyEndsShow) : m_info(info), m_onlyEndsShow(onlyEndsShow) {}

    int draw(_3Object& start, const NodeList& list)
    {
        // The result is overwritten by each node drawn, not combined, so the caller gets that of
        // the last one.
        m_result = withGeometry(start, !m_onlyEndsShow, [&] {
            const int prepared = start.draw3dPrepare(m_info);
            return prepared | start.draw3d(m_info);
        });
        if (!(m_result & Visit::SkipChildren)) {
            for (const _3ObjectList& path : list.getPaths()) {
                if ((m_result & Visit::Stop) || !drawPath(path))
                    return m_result;
            }
            // Closes the deepest node first, so that each draw3dDone comes before that of its
            // parent.
            for (; !m_open.empty(); m_open.pop_back())
                m_open.back().node->draw3dDone(m_info);
        }
        start.draw3dDone(m_info);
        return m_result;
    }

private:
    struct OpenNode {
        _3Object* node;
        bool showsChildren;
    };

    // The flag covers just this one draw call and is cleared on every way out, so it does not
    // linger on the node for later frames or other walks.
    static int withGeometry(const _3Object& node, bool shown, const auto& draw)
    {
        node.turn(_3Object::GeometryHeldBack, !shown);
        const Yx::OnScopeExit restore([&] { node.turn(_3Object::GeometryHeldBack, false); });
        return draw();
    }

    /// False when a node has stopped the walk.
    bool drawPath(const _3ObjectList& path)
    {
        size_t left = closeUpToSharedNode(path);
        // Paths are drawn from their high end down to index 0. After [B, A], the path [C, A]
        // closes B, finds A at index 1 and draws C alone. A node that returned SkipChildren blocks
        // whatever lies below it, for later paths too while it stays open.
        while (left > 0 && (m_open.empty() || m_open.back().showsChildren)) {
            _3Object& node = *path[--left];
            m_result = withGeometry(node, left == 0 || !m_onlyEndsShow, [&] { return drawNode(node); });
            if (m_result & Visit::Stop)
                return false;
            m_open.push_back({&node, !(m_result & Visit::SkipChildren)});
        }
        return true;
    }

    /// Returns how many nodes of the path lie below the deepest one that stays open.
    size_t closeUpToSharedNode(const _3ObjectList& path)
    {
        // Searching from the deepest open node is enough: the ancestors of a shared node are
        // shared as well, so they can stay open.
        for (; !m_open.empty(); m_open.pop_back()) {
            const auto shared = std::ranges::find(path, m_open.back().node, &SmartPtr<_3Object>::get);
            if (shared != path.end())
                return size_t(shared - path.begin());
            m_open.back().node->draw3dDone(m_info);
        }
        return path.size();
    }

    int drawNode(_3Object& node)
    {
        const Tgx::SavedBindings bindings;
        // The pick name has to be set before the node draws, so that a pick on its geometry leads
        // to this node.
        if (iRender3D* renderer = m_info.getRenderer3D())
            renderer->loadPickName(&node);
        return node.draw3d(m_info);
    }

    Draw3dInfo& m_info;
    const bool m_onlyEndsShow;
    // From the top down, with the deepest open node at the back.
    std::vector<OpenNode> m_open;
    int m_result = Visit::Continue;
};

// An empty or null list draws nothing, not even this node.
int _3Object::traverseList(Draw3dInfo& info, NodeList* list, bool topGeometryHidden)
{
    const SmartPtr<NodeList> keepAlive = list;
    if (!list || list->getSize() == 0)
        return Visit::Continue;
    return PathDrawer(info, topGeometryHidden).draw(*this, *list);
}

} // namespace Yx3d
