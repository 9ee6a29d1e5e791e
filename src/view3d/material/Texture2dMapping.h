#pragma once

#include "base/BaseNode.h"
#include "base/Vec.h"
#include "view3d/Yx3d.h"

#include <span>
#include <vector>

namespace Yx3d {

/// Scales texture coordinates about the texture's centre, then shifts them.
struct TextureMappingParams {
    float scaleU = 1, scaleV = 1;
    float offsetU = 0, offsetV = 0;

    Vec2f apply(Vec2f raw) const
    {
        return {(raw.x - 0.5f) * scaleU + offsetU + 0.5f, (raw.y - 0.5f) * scaleV + offsetV + 0.5f};
    }
};

/// Gives the vertices of one polygon after another their x and y as texture coordinates.
class Texture2dMapping : public BaseNode {
    KW_CLASS(Texture2dMapping, BaseNode)
public:
    /// Fills `coordinates`; fewer than three vertices leave them as they were.
    void computeTextureCoordinates(std::span<const Vec3f> polygon);

    TextureMappingParams params;
    std::vector<Vec2f> coordinates; ///< One for each vertex of the last polygon.

protected:
    /// The coordinates before `params` are applied.
    virtual std::vector<Vec2f> project(std::span<const Vec3f> polygon) const;
};

/// Projects each polygon onto that face of the cube from -1 to 1 which it is most nearly parallel to.
class Texture2dCubeMapping : public Texture2dMapping {
    KW_CLASS(Texture2dCubeMapping, Texture2dMapping)
protected:
    std::vector<Vec2f> project(std::span<const Vec3f> polygon) const override;
};

} // namespace Yx3d
