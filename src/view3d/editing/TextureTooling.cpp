#include "view3d/editing/TextureTooling.h"

#include "Renderer3D/_3BufferItem.h"
#include "model/AllocMain.h"
#include "model/Transform.h"
#include "view3d/material/Texture2dMapping.h"
#include "view3d/material/_3Appearance.h"
#include "view3d/mesh/_3Mesh.h"
#include "view3d/scene/_3GeoContainer.h"
#include "view3d/scene/_3Geometry.h"
#include "view3d/shapes/_3Box.h"
#include "view3d/shapes/_3PlaneEx.h"
#include "view3d/viewer/AllocScene.h"
#include "view3d/viewer/OglViewer.h"

#include <cmath>

namespace Yx3d {

String textureNameFromPath(const String& path)
{
    const std::wstring_view text = path.view();
    const size_t last = text.find_last_of(L"\\/:");
    return last == std::wstring_view::npos ? path : String(text.substr(last + 1));
}

bool setTextureCoordinates(_3Geometry& geometry, Texture2dMapping& mapping, const Mat4d<float>& toGlobal)
{
    size_t corners = 0;
    if (geometry.getMeshType() == MeshType::Triangles)
        corners = 3;
    else if (geometry.getMeshType() == MeshType::Quads)
        corners = 4;
    const SmartPtr<_3BufferItem> vertexItem = geometry.getVertexBuffer();
    const SmartPtr<_3BufferItem> indexItem = geometry.getIndexBuffer();
    if (!corners || !vertexItem || !indexItem)
        return false;

    const auto coordinates = make<_3BufferItem>(vertexItem->getCount(), sizeof(Vec2f), BufferKind::Static);
    {
        const BufferReader<Vec3f> vertices(vertexItem.get());
        const BufferReader<uint32_t> indices(indexItem.get());
        BufferWriter<Vec2f> written(coordinates.get());
        std::vector<Vec3f> polygon(corners);
        for (size_t first = 0; first + corners <= indices.size(); first += corners) {
            bool inside = true;
            for (size_t corner = 0; corner < corners; ++corner) {
                const uint32_t index = indices[first + corner];
                inside = inside && index < vertices.size();
                polygon[corner] = inside ? toGlobal.transformPoint(vertices[index]) : Vec3f();
            }
            if (!inside)
                continue;
            mapping.computeTextureCoordinates(polygon);
            for (size_t corner = 0; corner < corners; ++corner)
                written[indices[first + corner]] = mapping.coordinates[corner];
        }
    }
    geometry.setTexCoordBuffer(coordinates, 0);
    return true;
}

TextureTooling::TextureTooling(SmartPtr<_3Object> object) : m_object(std::move(object)) {}

TextureTooling::~TextureTooling() = default;

bool TextureTooling::hasOwnCoordinateMapping(const _3Object& node)
{
    return isA<_3Mesh>(&node) || isA<_3Box2>(&node) || isA<_3PlaneEx>(&node);
}

bool TextureTooling::saveOriginal()
{
    const Yx::AllocMain lock;
    for (const auto& node : m_object->collect<_3Object>()) {
        _3Geometry* geometry =
            node->getNumRenderObjects() && hasOwnCoordinateMapping(*node) ? node->getGeometry() : nullptr;
        if (_3BufferItem* coordinates = geometry ? geometry->getTexCoordBuffer(0) : nullptr)
            m_originals[geometry] = coordinates;
    }
    return hasOriginals();
}

void TextureTooling::apply(_3Texture* texture, TextureCoordinateMode mode, const TextureToolParams& params)
{
    Blocks blocks;
    {
        // The views read the nodes while they draw, so their locks come first; the model lock comes with them.
        const AllocScene views(nullptr, AllocScene::getWriteContext());
        applyTexture(texture, blocks);
        applyTextureCoordinates(mode, params, blocks);
    }
    // The views draw again as the blocks go, each once.
}

void TextureTooling::applyTexture(_3Texture* texture, Blocks& blocks)
{
    for (const auto& node : m_object->collect<_3Object>()) {
        _3GeoContainer* container = node->getNumRenderObjects() ? node->getGeoContainer() : nullptr;
        if (!container)
            continue;
        if (!container->getAppearance())
            container->setAppearance(make<_3Appearance>());
        container->getAppearance()->setTexture(texture);
        block(*node, blocks);
    }
}

void TextureTooling::applyTextureCoordinates(TextureCoordinateMode mode, const TextureToolParams& params,
                                             Blocks& blocks)
{
    // A scale of 0 would make every coordinate infinite: then the coordinates are left as they are.
    const TextureMappingParams mapping{.scaleU = float(1 / params.scaleX),
                                       .scaleV = float(1 / params.scaleY),
                                       .offsetU = float(params.offsetX),
                                       .offsetV = float(params.offsetY)};
    const bool usable = std::isfinite(mapping.scaleU) && std::isfinite(mapping.scaleV) &&
                        std::isfinite(mapping.offsetU) && std::isfinite(mapping.offsetV);
    const auto cube = make<Texture2dCubeMapping>();
    cube->params = mapping;

    for (const auto& node : m_object->collect<_3Object>()) {
        if (!node->getNumRenderObjects())
            continue;
        _3Geometry* geometry = node->getGeometry();
        if (!geometry || !_3GeoContainer::isGeometryOfTexturedObject(geometry))
            continue;
        if (mode == TextureCoordinateMode::Object || !hasOwnCoordinateMapping(*node)) {
            if (usable)
                node->addDefaultTextureCoordinates(&mapping);
        } else if (mode == TextureCoordinateMode::Cube) {
            Yx::GatherTrafoOut gather;
            node->parentVisitor(gather);
            if (usable)
                setTextureCoordinates(*geometry, *cube, Mat4d<float>(gather.getTrafo()));
        } else if (const auto original = m_originals.find(geometry); original != m_originals.end()) {
            geometry->setTexCoordBuffer(original->second, 0);
        }
        block(*node, blocks);
    }
}

void TextureTooling::block(const _3Object& node, Blocks& blocks)
{
    _3ObjectList nodes = node.extractSharedObjects();
    nodes.emplace_back(const_cast<_3Object*>(&node));
    for (const auto& sharing : nodes) {
        OglViewer* viewer = sharing->findViewer();
        if (!viewer)
            continue;
        blocks.push_back(std::make_unique<BlockRender>(viewer, true));
        viewer->update(true);
    }
}

} // namespace Yx3d
