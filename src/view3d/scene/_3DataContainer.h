#pragma once

#include "view3d/scene/_3AttrContainer.h"

namespace Yx3d {

/// What an aspect has in common with its copies. When it observes the aspect's action attribute, the removal of the
/// aspect takes the copies out of their views.
class _3DataContainer : public _3AttrContainer {
    KW_CLASS(_3DataContainer, _3AttrContainer)
public:
    static constexpr Yx::FieldDefinition<_3AttrContainer> Attributes{0, "attributes"};
    YX_FIELDS(Attributes)

    Yx::ExecReturn changedNotify(const Yx::Notification& change) override;

    _3AttrContainer* getAttributes() const { return field(Attributes); }
    /// Missing for null.
    virtual Result setAttributes(_3AttrContainer* attributes);

    /// The nodes that have this container, or a view-dependent copy of it, as their data.
    virtual _3ObjectList getHoldingNodes() const { return getHosts<_3Object>(); }
};

} // namespace Yx3d
