#pragma once

#include "view3d/scene/_3Object.h"

namespace Yx3d {

/// What a pick found under a pixel.
struct PickDescriptor {
    static constexpr double NoDistance = -1;

    SmartPtr<_3Object> hitObject;              ///< The node nearest to the eye; null when nothing was hit.
    unsigned hitIndex = _3Object::NoSubObject; ///< Which part of it.
    Vec3d<double> hitPoint{};                  ///< In global coordinates.
    double distance = NoDistance;              ///< From the eye, along the viewing direction.
    Yx::ObjectList hitObjects;                 ///< All nodes that were hit, each once, the nearest in front.
};

} // namespace Yx3d
