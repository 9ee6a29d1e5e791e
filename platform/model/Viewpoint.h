#pragma once

#include "model/Object.h"

namespace Yx {

/// A camera's pose and opening, in the frame of the model's root.
struct ViewpointDataPackage {
    Vec3f position, direction, up;
    double aspect = 1; ///< Height over width.
    double width = 1;  ///< Of the view, at distance 1.
    bool orthographic = false;
};

/// A view that the user has kept. It lies in the special folder ObjName::Viewpoints.
class Viewpoint : public Object {
    KW_CLASS(Viewpoint, Object)
public:
    static constexpr AttrDefinition<Vec3f> Position{7, "Position"};
    static constexpr AttrDefinition<Vec3f> Direction{8, "Direction", {0, 1, 0}};
    static constexpr AttrDefinition<Vec3f> Up{9, "Up", {0, 0, 1}};
    static constexpr AttrDefinition<double> Aspect{10, "Aspect", 1};
    static constexpr AttrDefinition<double> Width{11, "Width", 1};
    static constexpr AttrDefinition<bool> Orthographic{12, "Orthographic"};
    YX_ATTRIBUTES(Position, Direction, Up, Aspect, Width, Orthographic)

    ViewpointDataPackage getData() const;
    void setData(const ViewpointDataPackage& data);
};

} // namespace Yx
