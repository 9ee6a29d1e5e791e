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

    /// Makes it the hit object, and the first of the list.
    void putInFront(_3Object& node);
};

/// The node that a hit on this one counts for: as a rule itself, or the parent that mirrors a data-model object.
_3Object& pickedNodeFor(_3Object& node, unsigned index = _3Object::NoSubObject);

/// What has to be drawn to hit `node` again: itself, and those of the candidates whose hits count for it.
Yx::SelectionList candidatesFor(_3Object& node, const Yx::SelectionList& candidates);

} // namespace Yx3d
