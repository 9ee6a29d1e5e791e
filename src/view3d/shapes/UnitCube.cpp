/*
 * Makes box geometry from a unit cube and a placement matrix. Each face has four vertices of its
 * own, 24 in all, as neighbouring faces differ in normals and texture coordinates. fill and
 * setTextureCoordinates both walk Faces in order, which is what matches coordinates to vertices.
 */
#include "view3d/shapes/UnitCube.h"

#include "view3d/material/Texture2dMapping.h"
#include "view3d/scene/_3GeoContainer.h"

namespace Yx3d::UnitCube {

Corners corners(const Mat4f& placement)
{
    constexpr float Half = 0.5f;
    // Faces refers to these by index, so the order is fixed. Corners 0 to 3 have x = -0.5, and
    // adding 4 gives the corner opposite along x.
    constexpr Corners unitCorners{{{-Half, Half, Half},
                                   {-Half, Half, -Half},
                                   {-Half, -Half, -Half},
                                   {-Half, -Half, Half},
                                   {Half, Half, Half},
                                   {Half, Half, -Half},
                                   {Half, -Half, -Half},
                                   {Half, -Half, Half}}};
    Corners placed = unitCorners;
    for (Vec3f& corner : placed)
        corner = placement.transformPoint(corner);
    return placed;
}

void fill(_3Geometry& geometry, const Mat4f& placement)
{
    const Corners placed = corners(placement);
    std::vector<Vec3f> vertices, normals;
    std::vector<uint32_t> indices;
    for (const Face& face : Faces) {
        for (const int corner : face.corners) {
            indices.push_back(uint32_t(vertices.size()));
            vertices.push_back(placed[corner]);
            // A placement that doubles x turns (1, 0, 0) into (2, 0, 0), hence the normalising; a
            // flat one could leave no length to normalise.
            normals.push_back(placement.transformDirection(face.normal).normalized());
        }
    }
    geometry.setMeshType(MeshType::Quads);
    geometry.setVertexBuffer(_3BufferItem::from(vertices));
    geometry.setNormalBuffer(_3BufferItem::from(normals));
    geometry.setIndexBuffer(_3BufferItem::from(indices, BufferKind::SingleIndex));
}

void setTextureCoordinates(_3Geometry* geometry, const TextureMappingParams* params)
{
    if (!geometry)
        return;
    std::vector<Vec2f> texCoords;
    for (const Face& face : Faces) {
        for (const Vec2f raw : face.texCoords)
            texCoords.push_back(params ? params->apply(raw) : raw);
    }
    geometry->setTexCoordBuffer(_3BufferItem::from(texCoords), 0);
}

bool lacksTextureCoordinates(const _3Geometry* geometry)
{
    return _3GeoContainer::isGeometryOfTexturedObject(geometry) && !geometry->getTexCoordBuffer(0);
}

} // namespace Yx3d::UnitCube
