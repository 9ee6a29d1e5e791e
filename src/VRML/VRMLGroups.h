#pragma once

#include "VRML/VRMLNode.h"

namespace Yx3d {

/// Group: its children are appended field slots, in the order of the file. Becomes a _3Transform; the top one also
/// turns and scales the file into the model by the import settings.
class VRMLGroup : public VRMLNode {
    KW_CLASS(VRMLGroup, VRMLNode)
public:
    bool addChild(VRMLNode* child);
    VRMLNode* getChild(int index) const { return dynamicCast<VRMLNode>(getField(static_cast<Yx::Token>(index))); }
    int getNumChildren() const { return static_cast<int>(getNumFields()); }
    bool rmChild(int index) { return rmField(static_cast<Yx::Token>(index)); }

    /// Y up becomes Z up when the settings say so.
    static Mat4f getCustomOrientation();
    /// Metres per unit of the file's numbers.
    static float getCustomScaling();
    /// The orientation, then the scaling.
    static Mat4f getCustomTransform();

    Result translateAndConnectTo(VRMLNode* parent) override;

protected:
    /// Places a copy of the node's transform below the parent's scene node, for the children of this visit.
    Result connectCopyTo(VRMLNode* parent);

private:
    FamilyCount<VRMLGroup> m_family;
};

/// Transform: a group with a placement.
class VRMLTransform : public VRMLGroup {
    KW_CLASS(VRMLTransform, VRMLGroup)
public:
    static constexpr Yx::AttrDefinition<Vec3f> Translation{1, "translation"};
    static constexpr Yx::AttrDefinition<Vec4f> Rotation{2, "rotation", {0, 0, 1, 0}};
    static constexpr Yx::AttrDefinition<Vec3f> Scale{3, "scale", {1, 1, 1}};
    static constexpr Yx::AttrDefinition<Vec4f> ScaleOrientation{4, "scaleOrientation", {0, 0, 1, 0}};
    static constexpr Yx::AttrDefinition<Vec3f> Center{5, "center"};
    YX_ATTRIBUTES(Translation, Rotation, Scale, ScaleOrientation, Center)

    /// From the node's frame to its parent's; for the top node, also from the file's axes and unit to the model's.
    Mat4f getMatrix(bool top) const;
    Result translateAndConnectTo(VRMLNode* parent) override;
};

/// Collision: drawn as a group; its proxy is one more child.
class VRMLCollision : public VRMLGroup {
    KW_CLASS(VRMLCollision, VRMLGroup)
public:
    static constexpr Yx::AttrDefinition<bool> Collide{1, "collide", true};
    YX_ATTRIBUTES(Collide)
    static constexpr Yx::FieldDefinition<VRMLNode> Proxy{0, "proxy"};
    YX_FIELDS(Proxy)
};

/// A rotation about an axis, by radians; none for an axis of no length.
Mat4f axisAngleMatrix(const Vec4f& axisAngle);

} // namespace Yx3d
