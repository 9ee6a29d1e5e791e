#pragma once

#include "base/Guarded.h"
#include "view3d/material/Texture2dMapping.h"
#include "view3d/scene/MeshArrays.h"
#include "view3d/shapes/_3Primitive.h"

namespace Yx3d {

class Camera;

inline constexpr int FewestSegments = 6;

/// How large things are on screen at the centre of the node being drawn.
struct ScreenScale {
    const Camera& camera;
    int viewportWidth;
    double depth;

    /// The pixels that a length covers, there or so much nearer to the eye.
    double pixelsOf(double length, double nearerBy = 0) const;
};

/// The segments for a circle with that radius on screen: 6, 9, 16, 25 and so on, up to `most`.
int segmentsForRadius(double pixels, int most);

/// For cones and pipes, which stand along y. Their detail is that of an end that points at the eye.
int segmentsAlongY(const ScreenScale& scale, double radius, double length);
Vec3f halfSizeAlongY(double radius, double length);

/// A curved shape that is made of as many triangles as its size on screen calls for. Every view's copy has a geometry
/// of its own, which its render thread fills; `forceNewTess` and the texture mapping work on any thread.
/// `Node` is _3Primitive or _3Object.
template <class Node>
class Tessellated : public Node {
public:
    void init(CreateType type, const Yx::AttrContainer* source) override;
    int draw3d(Draw3dInfo& info) override;
    /// Empty without a geometry.
    Yx::Box getBBox() const override;
    /// The coordinates are made with the next frame. An aspect passes its mapping on to its copies.
    void addDefaultTextureCoordinates(const TextureMappingParams* params) override;
    TextureMappingParams getTextureMapping() const { return m_texMapping; }

    /// What the geometry was last made with; 0 when it has yet to be made, or made again.
    int getTessSegments() const { return m_tessSegments; }
    void forceNewTess() { m_tessSegments = 0; }
    /// For attributes whose shape has changed: has every node that uses them tessellated and drawn again.
    static void reshapeAllUsing(_3AttrContainer& attributes);

protected:
    std::string_view getPropertiesDialog() const override { return "_3DlgMeshProperties"; }

    /// For a node that is made without a source.
    virtual SmartPtr<_3GeoContainer> makeDefaultData() const = 0;
    /// Half the size of the shape, which is centred in its frame.
    virtual Vec3f getHalfSize() const = 0;
    virtual bool isDrawable() const { return true; }
    virtual int chooseSegments(const ScreenScale& scale) const = 0;
    /// Whether a mesh of `current` segments, never 0, will do when `wanted` were chosen.
    virtual bool keepsTessellation(int current, int wanted) const = 0;
    virtual MeshArrays tessellate(int segments) const = 0;

    /// Unless the geometry has one.
    void addTexCoordBuffer(_3Geometry& geometry);

private:
    void updateTessellation(_3Geometry& geometry, int segments);

    std::atomic<int> m_tessSegments = 0;
    Guarded<TextureMappingParams> m_texMapping;
};

extern template class Tessellated<_3Object>;
extern template class Tessellated<_3Primitive>;

} // namespace Yx3d
