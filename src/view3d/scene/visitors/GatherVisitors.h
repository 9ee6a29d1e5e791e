#pragma once

#include "view3d/scene/visitors/PlacingVisitor.h"

namespace Yx3d {

class Camera;

/// Lists the nodes whose boxes the scene's camera sees, scans excepted. Walk::PreAndDone.
class ObjectsInsideFrustumVisitor : public PlacingVisitor {
public:
    ObjectsInsideFrustumVisitor();
    ~ObjectsInsideFrustumVisitor() override;

    /// Stops at once outside a scene, and in one without a camera.
    int visit(_3Object* node) override;

    size_t getNumObjs() const { return m_objects.size(); }
    /// Throws std::out_of_range past the end.
    const SmartPtr<_3Object>& get(size_t index) const;

private:
    bool begin(const _3Object& first);

    SmartPtr<Camera> m_camera;
    _3ObjectList m_objects;
};

/// Lists the handles of manipulators.
class Gather3dManipulationHandlesVisitor : public _3ObjectVisitor {
public:
    using GeneralVisitor::GeneralVisitor;

    int visit(_3Object* node) override;
    const _3ObjectList& getList() const { return m_list; }

private:
    _3ObjectList m_list;
};

/// Lists the spheres, pipes, cones, boxes, planes and meshes.
class Gather3dObjectsVisitor : public _3ObjectVisitor {
public:
    using GeneralVisitor::GeneralVisitor;

    int visit(_3Object* node) override;
    const std::vector<_3Object*>& getList() const { return m_list; }

private:
    std::vector<_3Object*> m_list;
};

} // namespace Yx3d
