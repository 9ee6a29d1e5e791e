/*
 * Turns `Trigon::Mesh` records into scene meshes and back, and checks what survives the round
 * trip. The look of a record decides the form of the mesh: a texture splits the vertices by face
 * corner, a material brings normals, and without either the vertex colours are used. Each test
 * adapts the fixture's `corner` record first and converts it afterwards. Buffers that contradict
 * each other give a record without vertices.
 */
#include "view3d/mesh/MeshConverter.h"

#include "mesh/Trigon.h"
#include "view3d/mesh/MeshFixture.h"

namespace Yx3d {
namespace {

using testing::ElementsAre;

class MeshConversion : public ModelTest {
protected:
    // The converter returns a more general node, and the cast gives null if that is not a
    // `_3Mesh`.
    SmartPtr<_3Mesh> nodeOf(const Trigon::Mesh& record)
    {
        return dynamicCast<_3Mesh>(converter.trigonMeshTo_3Mesh(record));
    }
    Trigon::Mesh recordOf(Yx::Object* node) { return converter._3MeshToTrigonMesh(node); }

    /// Two faces that meet at a right angle along the y axis.
    Trigon::Mesh corner{.vertices = {{{0, 0, 0}, {1, 2, 3}}, {{0, 1, 0}}, {{1, 0, 0}}, {{0, 0, 1}}},
                        .faces = {{0, 2, 1}, {0, 1, 3}}};
    MeshConverter converter;
};

TEST_F(MeshConversion, ATexturedRecordGetsAVertexForEachCornerAndComesBack)
{
    // The faces share vertices 0 and 1 but give them different coordinates: vertex 0 has (0, 0) in
    // the first face and (0.5, 0) in the second. One vertex holds one pair, so 2 faces of 3
    // corners need 6 vertices.
    corner.faceTexCoords = {{{{0, 0}, {1, 0}, {0, 1}}}, {{{0.5, 0}, {0.5, 1}, {1, 1}}}};
    corner.textureSize = {3, 1};
    corner.texturePixels = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 255}};
    const auto node = nodeOf(corner);
    const _3Geometry& geometry = *node->getGeometry();
    EXPECT_THAT(contentsOf<uint32_t>(geometry.getIndexBuffer()), ElementsAre(0, 1, 2, 3, 4, 5));
    EXPECT_FALSE(geometry.getColorBuffer() || geometry.getNormalBuffer() || converter.shouldUseMaterial(node));

    const Trigon::Mesh back = recordOf(node);
    ASSERT_EQ(back.vertices.size(), 6u);
    // Vertex 5 is the last corner of the second face {0, 1, 3}, hence the position of the old
    // vertex 3.
    EXPECT_EQ(back.vertices[5].position, Trigon::Position(0, 0, 1));
    // The colour {1, 2, 3} of the record is lost here: a textured mesh has no colour buffer, and
    // its vertices come back in one light grey.
    EXPECT_EQ(back.vertices[0].color, (Rgb8{234, 234, 234}));
    EXPECT_EQ(back.faceTexCoords, corner.faceTexCoords);
    EXPECT_EQ(back.textureSize, corner.textureSize);
    EXPECT_EQ(back.texturePixels, corner.texturePixels);
}

TEST_F(MeshConversion, AMaterialBringsSmoothNormalsAndItsAbsenceColours)
{
    const auto colored = nodeOf(corner);
    EXPECT_FALSE(colored->getGeometry()->getNormalBuffer());
    // Even with its appearance set to default values, a mesh made from colours is still read back
    // as coloured and gets no material.
    colored->getAppearance()->setDefault();
    EXPECT_EQ(recordOf(colored).vertices.at(0).color, (Rgb8{1, 2, 3}));
    EXPECT_FALSE(recordOf(colored).material);

    corner.material = std::make_shared<Trigon::Material>(0.1f, Vec3f(1, 0, 0), Vec3f(0, 1, 0), Vec3f(0, 0, 1), 7, 0.5f);
    const auto lit = nodeOf(corner);
    // The first face looks along z, the second along x. Vertices 0 and 1 belong to both and get
    // the normalised mean, (1, 0, 1) / √2, while vertices 2 and 3 keep the normal of their single
    // face.
    const Vec3f between(std::sqrt(0.5f), 0, std::sqrt(0.5f));
    EXPECT_THAT(contentsOf<Vec3f>(lit->getGeometry()->getNormalBuffer()),
                ElementsAre(between, between, Vec3f(0, 0, 1), Vec3f(1, 0, 0)));
    EXPECT_TRUE(converter.shouldUseMaterial(lit));
    // Half transparent, it blends as it does when the model is opened again.
    EXPECT_EQ(lit->getAppearance()->getMixMode(), _3Appearance::getMixMode(0.5));
    EXPECT_EQ(colored->getAppearance()->getMixMode(), MixMode::Copy);
    EXPECT_EQ(recordOf(lit).faces, corner.faces);
    EXPECT_EQ(*recordOf(lit).material, *corner.material);
}

TEST_F(MeshConversion, WhatDoesNotFitTogetherGivesAnEmptyRecord)
{
    // The corner has 4 vertices and neither texture nor material, so it needs exactly 4 colours,
    // indices in threes and no index above 3. Each change breaks one of these rules or removes a
    // buffer.
    const std::function<void(_3Geometry&)> faults[] = {
        [](_3Geometry& geometry) { geometry.setColorBuffer(nullptr); },
        [](_3Geometry& geometry) { geometry.setColorBuffer(_3BufferItem::from(std::vector<Rgb8>(3))); },
        [](_3Geometry& geometry) { geometry.setIndexBuffer(_3BufferItem::from(std::vector<uint32_t>(7))); },
        [](_3Geometry& geometry) {
            geometry.setIndexBuffer(_3BufferItem::from(std::vector<uint32_t>{0, 1, 4}));
        },
        [](_3Geometry& geometry) { geometry.setVertexBuffer(nullptr); },
    };
    for (const auto& fault : faults) {
        const auto node = nodeOf(corner);
        fault(*node->getGeometry());
        EXPECT_TRUE(recordOf(node).vertices.empty()) << &fault - faults;
    }
    // An object that is not a mesh gives the same empty record.
    EXPECT_TRUE(recordOf(model).vertices.empty());
}

} // namespace
} // namespace Yx3d
