#pragma once

#include "view3d/scene/visitors/PlacingVisitor.h"

namespace Yx3d {

/// Lists the visible, drawable nodes whose boxes a line crosses, parents first. Walk::PreAndDone.
class PickCandidatesVisitor : public PlacingVisitor {
public:
    /// The line goes through two points of the scene. `root` is the start node's parent, or null.
    PickCandidatesVisitor(Yx::ObjectList& candidates, const Vec3f& rayStart, const Vec3f& rayEnd,
                          const Yx::Object* root = nullptr);

    int visit(_3Object* node) override;

protected:
    bool checkIntersectionAndAdd(_3Object* node, const Mat4f& matrix);

private:
    Yx::ObjectList& m_candidateList;
    Vec3f m_rayStart, m_rayEnd;
};

/// Lists the labels and measurements that cover a pixel. Walk::PreOrder.
class PickCandidates2dVisitor : public _3ObjectVisitor {
public:
    PickCandidates2dVisitor(OglViewer* viewer, Vec2i pixel) : m_viewer(viewer), m_pixel(pixel) {}

    int visit(_3Object* node) override;

    Yx::ObjectList extractObjectList() const { return {begin(), end()}; }
    _3ObjectList::const_iterator begin() const { return m_candidateList.begin(); }
    _3ObjectList::const_iterator end() const { return m_candidateList.end(); }
    size_t size() const { return m_candidateList.size(); }
    bool empty() const { return m_candidateList.empty(); }

private:
    OglViewer* m_viewer;
    Vec2i m_pixel;
    _3ObjectList m_candidateList;
};

} // namespace Yx3d
