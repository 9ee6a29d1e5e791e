#pragma once

#include "model/Transform.h"

namespace Yx {

class ClippingBoxContainer;
class RootObject;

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

    /// Bits of the directions in which a row of boxes goes.
    enum RowDirection : int { Positive = 1 << 0, Negative = 1 << 1 };

    /// The n-th box (from 1) of a row that starts at a box with the transformation `boxTrafo` and goes along
    /// `direction`, one of the box's own axes, possibly negated: the box moved by n times `originDistance` metres
    /// along that axis, turned and scaled as it is.
    static Mat4d<double> calcTrafoForNthSlice(const Mat4d<double>& boxTrafo, int n, const Vec3d<double>& direction,
                                              double originDistance);
    /// Makes `number` copies of this box in each direction of `signBits` along its own `axis`, with origins
    /// `originDistance` metres apart, in a new group called `folderName` beside it: in the same special folder, or
    /// below the root. The negative direction comes first. Null when nothing is made. Takes the model lock.
    SmartPtr<ClippingBoxContainer> createClippingBoxesAlongAxis(const String& folderName, int number,
                                                                const Vec3d<double>& axis, int signBits,
                                                                double originDistance);
    bool isBoxVisible() const { return get(Visible); }
    void setBoxVisible(bool visible) { set(Visible, visible); }
    /// Whether the box cuts points away, global clipping allowing. Its frame is shown or hidden apart from that, so
    /// that the points that it leaves can be seen without it.
    bool isClippingBoxEnabled() const { return get(Enabled); }
    void setClippingMode(int mode) { set(Mode, mode); }
    void enableClippingBox(bool enable) { set(Enabled, enable); }

    // Both keep the box's size and take global coordinates. Its z axis goes along the normal.

    /// Centred on the mean of the points, with x along the edge from the first to the second.
    void alignWithSurface(const Vec3d<double>& normal, const std::vector<Vec3d<double>>& points);
    /// Centred on the point, and turned from the global axes as z is turned onto the normal.
    void alignWithSurface(const Vec3d<double>& point, const Vec3d<double>& normal);

protected:
    const AttrDefinition<bool>* visibilitySwitch() const override { return &Visible; }

private:
    void placeGlobally(const Vec3d<double>& x, const Vec3d<double>& z, const Vec3d<double>& centre);
};

/// What the user may do with the boxes of a group, one by one.
class ClippingBoxContainerConstraint {
public:
    enum Freedom : int {
        RotateX = 1 << 0,
        RotateY = 1 << 1,
        RotateZ = 1 << 2,
        MoveX = 1 << 3,
        MoveY = 1 << 4,
        MoveZ = 1 << 5,
        ScaleX = 1 << 6,
        ScaleY = 1 << 7,
        ScaleZ = 1 << 8,
        ScaleProportional = 1 << 9,
        Rotation = RotateX | RotateY | RotateZ,
        Translation = MoveX | MoveY | MoveZ,
        Scaling = ScaleX | ScaleY | ScaleZ | ScaleProportional,
    };

    ClippingBoxContainerConstraint() = default;
    explicit ClippingBoxContainerConstraint(int lockedFreedoms) : m_locked(lockedFreedoms) {}

    /// True when none of them is locked.
    bool allows(int freedoms) const { return !(m_locked & freedoms); }

private:
    int m_locked = 0;
};

/// A group of clipping boxes that moves as one.
class ClippingBoxContainer : public Container {
    KW_CLASS(ClippingBoxContainer, Container)
public:
    /// Bits of ClippingBoxContainerConstraint::Freedom.
    static constexpr AttrDefinition<int> LockedFreedoms{11, "LockedFreedoms"};
    static constexpr AttrDefinition<bool> Visible{12, "Visible", true};
    YX_ATTRIBUTES(LockedFreedoms, Visible)

protected:
    const AttrDefinition<bool>* visibilitySwitch() const override { return &Visible; }
};

struct ClippingBoxHelper {
    static bool isClippingBoxFolder(const Object* object);
    /// The model's special folder of clipping boxes, made when missing. Null without a root. Under the model lock.
    static SmartPtr<Transform> inquireClippingBoxesFolder(RootObject* root);
    /// Tells the user that boxes have no effect while global clipping is off. Without the model lock.
    static void checkGlobalClippingShowWarning();
    static bool isClippingBoxContainer(const Object* object) { return isA<ClippingBoxContainer>(object); }
    /// That of the nearest group above the box. Outside any, and for what is no clipping box, everything is allowed.
    static ClippingBoxContainerConstraint getClippingBoxConstraint(const Object* box);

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
