#pragma once

#include "view3d/scene/_3Transform.h"

#include <mutex>

namespace Yx3d {

/// Stands in for data that is not at hand: an extent that counts for the scene, framed as if it were selected.
class _3Bounds : public _3Transform {
    KW_CLASS(_3Bounds, _3Transform)
public:
    static constexpr Yx::AttrDefinition<Vec3f> BoundMin{7, "BoundMin"};
    static constexpr Yx::AttrDefinition<Vec3f> BoundMax{8, "BoundMax"};
    YX_ATTRIBUTES(BoundMin, BoundMax)

    /// The corners as they were at the first call. Any thread.
    Yx::Box getBBox() const override;
    int draw3d(Draw3dInfo& info) override;

private:
    mutable std::once_flag m_boxRead;
    mutable Yx::Box m_box;
};

} // namespace Yx3d
