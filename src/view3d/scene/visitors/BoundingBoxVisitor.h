#pragma once

#include "view3d/scene/visitors/PlacingVisitor.h"

namespace Yx3d {

/// The box around the nodes of a subtree. Walk::PreAndDone, under the caller's locks.
class BoundingBoxVisitor : public PlacingVisitor {
public:
    /// With the start node's parent as `root` the box is in the scene's frame, with null in the parent's.
    /// `matrix` is applied after that. From a first level of 1 the start node's own frame takes the parent's place.
    explicit BoundingBoxVisitor(const Yx::Object* root = nullptr, bool visibleOnly = true,
                                const Mat4d<double>& matrix = {}, unsigned firstLevel = 0,
                                unsigned maxLevel = AllLevels);

    int visit(_3Object* node) override;

    /// Nodes of that class add nothing; their children still do.
    void addClassToIgnore(const YxClass* type) { m_ignoredClasses.push_back(type); }
    bool isValidObject(const Yx::Object* object) const;

    /// An empty box first becomes the cube from -1 to 1.
    const Yx::Box& getBBox();
    const Yx::Box& getBBoxMaybeEmpty() const { return m_box; }

protected:
    bool isHidden(const _3Object& node) const { return m_visibleOnly && !node.getVisibleFlg(); }
    bool counts(const _3Object& node) const { return !isHidden(node) && isValidObject(&node); }
    /// What `visit` returns.
    int descent(const _3Object& node) const;
    /// Adds a node's box. Points near the largest float, turned into another frame, can lie beyond it; a box with such
    /// a corner would make the whole one endless, so it is left out, and the rest can still be framed.
    void include(const Yx::Box& box);

    Yx::Box m_box;

private:
    bool m_visibleOnly;
    std::vector<const YxClass*> m_ignoredClasses;
};

/// Lists the nodes whose boxes make up a scene: those below its root, the members of the folders of models and
/// references, and the objects of a scan in place of the scan.
class BoundingBoxCollectorVisitor : public _3ObjectVisitor {
public:
    using GeneralVisitor::GeneralVisitor;

    int visit(_3Object* node) override;
    const std::vector<_3Object*>& getList() const { return m_list; }

private:
    std::vector<_3Object*> m_list;
};

} // namespace Yx3d
