#pragma once

#include "Renderer3D/Draw3dInfo.h"
#include "view3d/camera/Camera.h"
#include "view3d/scene/_3Root.h"

namespace Yx3d {

/// Readies the draw context and OpenGL's matrices for drawing a scene with that camera, for a scope. Render thread.
class [[nodiscard]] LoadedCamera {
public:
    LoadedCamera(_3Root& scene, Camera& camera, Draw3dInfo& info) : m_info(info)
    {
        info.setCamera(&camera);
        info.getMatrixStack().clear();
        scene.drawEnvironment(info);
        camera.loadCameraMatrices(info);
    }
    LoadedCamera(const LoadedCamera&) = delete;
    ~LoadedCamera()
    {
        m_info.setCamera(nullptr);
        m_info.getMatrixStack().clear();
    }

private:
    Draw3dInfo& m_info;
};

} // namespace Yx3d
