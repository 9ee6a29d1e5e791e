#pragma once

#include "view3d/material/_3Appearance.h"
#include "view3d/scene/_3Transform.h"

#include <vector>

namespace Yx3d {

class _3GeoContainer;

/// One face of a sky dome: a transform node that draws the geometry of its own data with the matrix current when it
/// is drawn. Drawn on the render thread.
class _3SkyDome : public _3Transform {
    KW_CLASS(_3SkyDome, _3Transform)
public:
    static constexpr Yx::AttrDefinition<int> OpMode{7, "OpMode"};
    YX_ATTRIBUTES(OpMode)

    void init(CreateType type, const Yx::AttrContainer* source) override;
    int draw3d(Draw3dInfo& info) override;

    /// Nothing draws differently for it; the host may read it.
    void animateTexture(bool animate) { m_animateTexture = animate; }
    bool isTextureAnimated() const { return m_animateTexture; }

private:
    std::atomic<bool> m_animateTexture = false;
};

/// Builds a textured box around a scene: five faces of a large cube, the sides and the top, and a smaller floor below
/// the viewer, under a parent that the host gives. The faces share one appearance, and all six share one transform.
/// Under the scene lock of the parent's views.
class SkyDomeGenerator : public BaseNode {
    KW_CLASS(SkyDomeGenerator, BaseNode)
public:
    static constexpr float HalfSize = 4000, FloorHalfSize = 2000, FloorHeight = -571.4286f;
    static constexpr int Steps = 16;

    /// Adds six new nodes below `parent`, each time it is called.
    void createSkyDome(_3Object* parent, const Mat4f& transform);
    /// Fills the lists with a 17 × 17 grid of vertices across one face (0 to 4) of the cube. Face 4 is the top.
    void createSkyDomePlane(int face, const Vec3f& min, const Vec3f& max);

    const std::vector<Vec3f>& getVertices() const { return m_vertices; }
    const std::vector<uint32_t>& getIndices() const { return m_indices; }
    const std::vector<Vec2f>& getTexCoords() const { return m_texCoords; }
    const SmartPtr<_3Appearance>& getAppearance() const { return m_appearance; }
    const SmartPtr<_3TransformData>& getTransformData() const { return m_transformData; }

private:
    SmartPtr<_3Object> createFloor(const Vec3f& min, const Vec3f& max, const Mat4f& transform);
    void initGeoContainer(_3GeoContainer& container, _3Appearance* appearance, const Mat4f& transform);
    void setGeometry(_3GeoContainer& container);

    std::vector<Vec2f> m_texCoords;
    std::vector<Vec3f> m_vertices;
    std::vector<uint32_t> m_indices;
    SmartPtr<_3Appearance> m_appearance;
    SmartPtr<_3TransformData> m_transformData;
};

} // namespace Yx3d
