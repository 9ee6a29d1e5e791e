#pragma once

#include "model/Mesh.h"
#include "view3d/Yx3d.h"

namespace Yx3d {

/// Makes mesh nodes of mesh records, and records of nodes. It has no state.
class MeshConverter : public Yx::Mesh::IMeshConverter {
    KW_CLASS(MeshConverter, Yx::Mesh::IMeshConverter)
public:
    /// Besides positions, the node has texture coordinates, or else normals for its material, or else colours.
    /// The record is trusted: its indices are in range, and a texture comes with all its pixels and coordinates.
    SmartPtr<Yx::Object> trigonMeshTo_3Mesh(const Trigon::Mesh& record) const override;
    /// Normals, name and placement are left behind. The caller keeps the node from changing meanwhile.
    Trigon::Mesh _3MeshToTrigonMesh(const SmartPtr<Yx::Object>& node) const override;
    bool shouldUseMaterial(const SmartPtr<Yx::Object>& node) const override;
};

/// A data-model mesh brings its node along.
class Mesh3dAspectConstructor : public Yx::_3DObjectConstructor {
    KW_CLASS(Mesh3dAspectConstructor, Yx::_3DObjectConstructor)
public:
    using ObjectType = Yx::Mesh;

    Yx::Object* createFrom(Yx::Object* object, Yx::VisibilityManager* manager) override;
};

} // namespace Yx3d
