#include "model/Shapes.h"

namespace Yx {

SmartPtr<ObjectFit> ObjectFit::getActiveIn(const Object* object)
{
    for (const auto& child : object ? object->getChildren() : ObjectList()) {
        if (auto fit = dynamicCast<ObjectFit>(child); fit && fit->get(Active))
            return fit;
    }
    return nullptr;
}

} // namespace Yx
