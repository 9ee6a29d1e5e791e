#pragma once

#include "view3d/mesh/_3Mesh.h"
#include "view3d/scene/_3Root.h"
#include "view3d/vr/VrObjectProvider.h"

namespace Yx3d {

/// The visible meshes of one scene, as they were when the manager was made. The VR service keeps it; it is read on
/// the headset's render-loop thread.
class MeshManager : public VrObjectProvider {
public:
    /// Lists the meshes at once.
    explicit MeshManager(_3Root* root);
    MeshManager(const MeshManager&) = default;
    MeshManager& operator=(const MeshManager&) = default;
    ~MeshManager() override;

    std::vector<std::pair<VR::Mesh, Mat4d<float>>> getMeshesForScene() const override;

private:
    void updateMeshes();

    SmartPtr<_3Root> m_root;
    std::vector<SmartPtr<_3Mesh>> m_meshes;
};

} // namespace Yx3d
