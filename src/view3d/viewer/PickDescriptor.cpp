/*
 * Keeps the hit list in order and maps a hit node to the node it counts for; candidatesFor runs
 * that mapping backwards over a list.
 */
#include "view3d/viewer/PickDescriptor.h"

namespace Yx3d {

void PickDescriptor::putInFront(_3Object& node)
{
    hitObject = &node;
    // A node already listed moves instead of appearing twice: C put in front of [A, B, C] gives
    // [C, A, B].
    std::erase(hitObjects, &node);
    hitObjects.emplace(hitObjects.begin(), &node);
}

_3Object& pickedNodeFor(_3Object& node, unsigned index)
{
    _3Object* match = node.matchPickResult(&node, index);
    return match ? *match : node;
}

Yx::SelectionList candidatesFor(_3Object& node, const Yx::SelectionList& candidates)
{
    Yx::SelectionList parts{&node};
    for (const auto& candidate : candidates) {
        auto* part = dynamicCast<_3Object>(candidate.get());
        if (part && part != &node && &pickedNodeFor(*part) == &node)
            parts.emplace_back(part);
    }
    return parts;
}

} // namespace Yx3d
