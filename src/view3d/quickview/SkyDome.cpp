/*
 * Surrounds the scene with a textured box whose texture coordinates are computed as if it were a
 * shallow dome. createSkyDome() works face by face: createSkyDomePlane() fills the member lists,
 * setGeometry() turns them into buffers, and a _3SkyDome node carries the result below the parent.
 * The lists are reused, so each face must reach its buffers before the next is computed; after the
 * floor they hold only its four corners. When drawn, a node loads its matrix itself and then
 * draws.
 */
#include "view3d/quickview/SkyDome.h"

#include "Renderer3D/Draw3dInfo.h"
#include "Renderer3D/_3BufferManager.h"
#include "Renderer3D/iRender3D.h"
#include "view3d/material/_3Appearance.h"
#include "view3d/scene/_3GeoContainer.h"
#include "view3d/scene/_3Geometry.h"

namespace Yx3d {
namespace {

/// The floor is a single quad; on it the texture repeats this often along each side.
constexpr float FloorRepeats = 8;

/// Where a direction meets a sphere of radius 95 whose centre lies 90 below the viewer, scaled for the texture.
Vec2f domeCoordinate(const Vec3f& vertex)
{
    const Vec3f n = vertex * (1.0f / std::sqrt(vertex.dot(vertex)));
    // The positive root of the sphere equation, with 8100 = 90² and 9025 = 95²; the term under the
    // root never falls below 925. Straight up the distance is 95 - 90 = 5 and the coordinate (0,
    // 0); at the horizon it is about 30.4, which puts the coordinate some 2.4 away from there.
    const float along = std::sqrt(8100.0f * (n.y * n.y - 1.0f) + 9025.0f) - 90.0f * n.y;
    return {0.08f * along * n.x, 0.08f * along * n.z};
}

} // namespace

// The face node

void _3SkyDome::init(CreateType type, const Yx::AttrContainer* source)
{
    const Yx::BlockUpdateObservers quiet;
    Base::init(type, source);
    // Even a node made from a source starts unanimated; createSkyDome() switches it on for the
    // five faces afterwards.
    m_animateTexture = false;
}

int _3SkyDome::draw3d(Draw3dInfo& info)
{
    const int visited = Base::draw3d(info);
    if (!isVisible(info) || !getGeoContainer())
        return visited;
    const SmartPtr<_3GeoContainer> container = getGeoContainer();
    const SmartPtr<_3Appearance> appearance = container->getAppearance();
    const auto& stack = info.getMatrixStack();
    iRender3D& renderer = *info.getRenderer3D();
    renderer.loadMatrix(stack.empty() ? Mat4f::identity() : stack.top());
    renderer.drawObject(*this);
    return visited;
}

// The generator

void SkyDomeGenerator::createSkyDome(_3Object* parent, const Mat4f& transform)
{
    m_appearance = make<_3Appearance>();
    // Without depth writes the box cannot hide what is drawn after it.
    m_appearance->setZBufMode(ZBufMode::NoWrite);
    m_transformData = make<_3TransformData>();

    constexpr float H = HalfSize;
    // The position in this table is the face number that createSkyDomePlane() goes by. The
    // coordinate that both corners share is that of the face's plane.
    const std::pair<Vec3f, Vec3f> faces[] = {
        {{-H, -H, -H}, {H, H, -H}}, {{-H, -H, -H}, {-H, H, H}}, {{H, -H, -H}, {H, H, H}},
        {{-H, -H, H}, {H, H, H}},   {{-H, H, -H}, {H, H, H}},
    };
    for (int face = 0; face < 5; ++face) {
        createSkyDomePlane(face, faces[face].first, faces[face].second);
        const auto container = make<_3GeoContainer>();
        initGeoContainer(*container, m_appearance, transform);
        setGeometry(*container);
        const auto node = make<_3SkyDome>();
        node->animateTexture(true);
        node->setData(container);
        node->setVisible(true);
        parent->addChild(node);
    }
    constexpr float F = FloorHalfSize;
    parent->addChild(createFloor({-F, FloorHeight, -F}, {F, FloorHeight, F}, transform));
}

void SkyDomeGenerator::createSkyDomePlane(int face, const Vec3f& min, const Vec3f& max)
{
    m_vertices.clear();
    m_indices.clear();
    m_texCoords.clear();
    // A sixteenth is exact in float, so the last row and column land on max and neighbouring faces
    // meet without a gap.
    constexpr float Step = 1.0f / Steps;
    const Vec3f extent = max - min;
    for (int i = 0; i <= Steps; ++i) {
        for (int j = 0; j <= Steps; ++j) {
            const float across = Step * float(j), up = Step * float(i);
            Vec3f vertex = min;
            if (face == 0 || face == 3)
                vertex = {min.x + extent.x * across, min.y + extent.y * up, min.z};
            else if (face == 1 || face == 2)
                vertex = {min.x, min.y + extent.y * up, min.z + extent.z * across};
            else if (face == 4)
                vertex = {min.x + extent.x * across, min.y, min.z + extent.z * up};
            m_vertices.push_back(vertex);
            m_texCoords.push_back(domeCoordinate(vertex));
        }
    }
    // An unknown face number leaves 289 copies of min and no indices, so there is nothing to draw.
    if (face < 0 || face > 4)
        return;
    // Seen from the middle of the box, every face runs counter-clockwise.
    const bool reversed = face == 1 || face == 3;
    for (uint32_t i = 0; i < Steps; ++i) {
        for (uint32_t j = 0; j < Steps; ++j) {
            // A row holds Steps + 1 vertices. The 17 and 18 below reach into the next row and fit
            // only while Steps is 16.
            const uint32_t a = (Steps + 1) * i + j;
            const std::array<uint32_t, 4> quad =
                reversed ? std::array{a + 17, a + 18, a + 1, a} : std::array{a, a + 1, a + 18, a + 17};
            m_indices.insert(m_indices.end(), quad.begin(), quad.end());
        }
    }
}

SmartPtr<_3Object> SkyDomeGenerator::createFloor(const Vec3f& min, const Vec3f& max, const Mat4f& transform)
{
    m_vertices = {{min.x, min.y, min.z}, {max.x, min.y, min.z}, {max.x, max.y, max.z}, {min.x, max.y, max.z}};
    // Seen from above, the floor runs counter-clockwise.
    m_indices = {3, 2, 1, 0};
    m_texCoords = {{0, 0}, {FloorRepeats, 0}, {FloorRepeats, FloorRepeats}, {0, FloorRepeats}};
    const auto container = make<_3GeoContainer>();
    setGeometry(*container);
    // The floor gets an appearance of its own and so does not share the NoWrite of the faces.
    initGeoContainer(*container, make<_3Appearance>(), transform);
    const auto node = make<_3SkyDome>();
    node->setData(container);
    node->setVisible(true);
    return node;
}

void SkyDomeGenerator::initGeoContainer(_3GeoContainer& container, _3Appearance* appearance, const Mat4f& transform)
{
    container.setAppearance(appearance);
    container.setAttributes(m_transformData);
    // The data is shared by all six nodes, so a transform that differed between calls would move
    // the earlier ones too.
    m_transformData->setTrafoOut(transform);
}

void SkyDomeGenerator::setGeometry(_3GeoContainer& container)
{
    const auto geometry = make<_3Geometry>();
    container.setGeometry(geometry);
    _3BufferManager::init();
    const auto buffers = _3BufferManager::the();
    // A buffer that could not be made is handed on as null and stays unfilled.
    const auto fill = [](SmartPtr<_3BufferItem> buffer, const auto& values) {
        if (buffer)
            buffer->assign(values);
        return buffer;
    };
    geometry->setVertexBuffer(fill(buffers->createVec3fBuffer(m_vertices.size()), m_vertices));
    geometry->setIndexBuffer(fill(buffers->createUIntBuffer(m_indices.size()), m_indices));
    geometry->setTexCoordBuffer(fill(buffers->createVec2fBuffer(m_texCoords.size()), m_texCoords), 0);
    geometry->setMeshType(MeshType::Quads);
}

} // namespace Yx3d
