#pragma once

#include "VRML/VRMLNode.h"

namespace Yx3d {

/// Base of the texture nodes, with the two repeat flags. It makes nothing of its own.
class VRMLTexture : public VRMLNode {
    KW_CLASS(VRMLTexture, VRMLNode)
public:
    static constexpr Yx::AttrDefinition<bool> RepeatS{1, "repeats", true};
    static constexpr Yx::AttrDefinition<bool> RepeatT{2, "repeatt", true};
    YX_ATTRIBUTES(RepeatS, RepeatT)

    /// The clamp flags of the texture manager for the repeat flags.
    unsigned getWrapFlags() const;
};

/// ImageTexture: the image of its url, relative to the file's folder, as the texture of the Appearance. It is loaded
/// once, and a failed load is tried again at the next place of use.
class VRMLImageTexture : public VRMLTexture {
    KW_CLASS(VRMLImageTexture, VRMLTexture)
public:
    static constexpr Yx::AttrDefinition<String> Url{3, "url"};
    YX_ATTRIBUTES(Url)

    Result translateAndConnectTo(VRMLNode* parent) override;

private:
    Result loadTexture();
};

/// TextureTransform: a matrix for the texture coordinates, set on the Appearance unless it is the identity.
class VRMLTextureTransform : public VRMLNode {
    KW_CLASS(VRMLTextureTransform, VRMLNode)
public:
    static constexpr Yx::AttrDefinition<Vec2f> Center{1, "center"};
    static constexpr Yx::AttrDefinition<double> Rotation{2, "rotation"};
    static constexpr Yx::AttrDefinition<Vec2f> Scale{3, "scale", {1, 1}};
    static constexpr Yx::AttrDefinition<Vec2f> Translation{4, "translation"};
    YX_ATTRIBUTES(Center, Rotation, Scale, Translation)

    /// From the file's texture coordinates to those drawn.
    Mat4f getMatrix() const;
    Result translateAndConnectTo(VRMLNode* parent) override;
};

} // namespace Yx3d
