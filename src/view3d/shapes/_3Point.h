#pragma once

#include "view3d/mesh/_3Mesh.h"

namespace Yx3d {

/// A mesh that marks a point. It is drawn in its parent's frame, whatever its own transformation, and is never culled.
class _3Point : public _3Mesh {
    KW_CLASS(_3Point, _3Mesh)
public:
    /// Besides the mesh's attribute of the same name. The name finds this one.
    static constexpr Yx::AttrDefinition<int> OpMode{8, "OpMode"};
    YX_ATTRIBUTES(OpMode)

    int draw3d(Draw3dInfo& info) override;
};

} // namespace Yx3d
