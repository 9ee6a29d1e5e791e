#pragma once

#include "model/Transform.h"

namespace Yx {

/// A box that cuts the point clouds: the cube from -0.5 to 0.5 under its transformation.
class ClippingBox : public Transform {
    KW_CLASS(ClippingBox, Transform)
public:
    enum ClippingMode : int { KeepInside = 0, RemoveInside = 1 };

    static constexpr AttrDefinition<int> Mode{10, "Mode", KeepInside};
    static constexpr AttrDefinition<bool> Enabled{11, "Enabled", true};
    static constexpr AttrDefinition<bool> Visible{12, "Visible", true};
    YX_ATTRIBUTES(Mode, Enabled, Visible)

    /// When the box joins a model, its root sends Message::ClippingBoxesChanged.
    ExecReturn changedNotify(const Notification& change) override;
};

/// A group of clipping boxes that moves as one.
class ClippingBoxContainer : public Container {
    KW_CLASS(ClippingBoxContainer, Container)
public:
    static constexpr AttrDefinition<bool> Visible{12, "Visible", true};
    YX_ATTRIBUTES(Visible)
};

struct ClippingBoxHelper {
    static bool isClippingBoxFolder(const Object* object);
    static bool isClippingBoxContainer(const Object* object) { return isA<ClippingBoxContainer>(object); }

    /// From the frame of a box, or of a layout plan, to that of the special folder that it lies in. Outside any, to
    /// the frame of the model's root.
    static Mat4d<double> getClippingBoxTrafoInSystemOfClippingBoxFolder(const Object& box);

    /// The box's matrix with half-axes in place of edges, so that the box is the cube from -1 to 1.
    static Mat4d<double> createOrientedClippingBoxMatrix(const Mat4d<double>& boxTrafo)
    {
        return Mat4d<double>::scaling({0.5, 0.5, 0.5}) * boxTrafo;
    }
};

} // namespace Yx
