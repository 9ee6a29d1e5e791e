#pragma once

#include "view3d/scene/_3Object.h"

namespace Yx3d {

/// The nodes that _3Object::traverseList draws. Each path holds a node and then its ancestors, up to just below the
/// node where the drawing starts.
class NodeList : public BaseNode {
    KW_CLASS(NodeList, BaseNode)
public:
    /// Returns the number of the new, empty path.
    unsigned addPath()
    {
        m_paths.emplace_back();
        return getSize() - 1;
    }
    void addToPath(unsigned path, _3Object* node) { m_paths[path].emplace_back(node); }
    void removeAll() { m_paths.clear(); }

    unsigned getSize() const { return static_cast<unsigned>(m_paths.size()); }
    unsigned getPathSize(unsigned path) const { return static_cast<unsigned>(m_paths[path].size()); }
    _3Object* getNode(unsigned path, unsigned index) const { return m_paths[path][index]; }
    const std::vector<_3ObjectList>& getPaths() const { return m_paths; }

private:
    std::vector<_3ObjectList> m_paths;
};

} // namespace Yx3d
