#include "view3d/scene/_3DataContainer.h"

namespace Yx3d {

Yx::ExecReturn _3DataContainer::changedNotify(const Yx::Notification& change)
{
    const auto* removed = dynamicCast<_3Object>(change.container);
    if (change.action != Yx::Message::Remove || !removed || removed->data() != this)
        return Yx::ExecReturn::Done;

    // No model lock here: under it, each copy would have to put its removal off.
    for (const auto& node : getHoldingNodes()) {
        if (node != removed && !node->isInMainTree())
            node->remove();
    }
    return Yx::ExecReturn::Done;
}

Result _3DataContainer::setAttributes(_3AttrContainer* attributes)
{
    if (!attributes)
        return Result::Missing;
    setField(Attributes, attributes);
    return Result::Ok;
}

} // namespace Yx3d
