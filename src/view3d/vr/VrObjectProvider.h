#pragma once

#include "base/Mat4d.h"
#include "view3d/Yx3d.h"
#include "vr/Holodex.h"

#include <utility>
#include <vector>

namespace Yx3d {

/// Hands a headset the meshes of a scene, each with its transformation to the scene's root.
class VrObjectProvider {
public:
    virtual ~VrObjectProvider() = default;
    virtual std::vector<std::pair<VR::Mesh, Mat4d<float>>> getMeshesForScene() const = 0;
};

} // namespace Yx3d

namespace Yx {

/// The host's service that keeps the mesh providers of the views mirrored into a headset. Any thread.
class IVRService {
public:
    virtual ~IVRService() = default;
    virtual void addProvider(std::shared_ptr<Yx3d::VrObjectProvider> provider) = 0;
    virtual std::vector<std::shared_ptr<Yx3d::VrObjectProvider>> getProviders() const = 0;
};

} // namespace Yx
