/*
 * Turns the visible meshes of a scene into records for the headset. The constructor collects the
 * nodes once and keeps those that are visible. Each later request reads their geometry anew,
 * copies it into a record and pairs that with the node's transformation to the root. A node whose
 * required data is missing or unreadable is left out, and the others still go through.
 */
#include "view3d/vr/MeshManager.h"

#include "model/AllocMain.h"
#include "model/Transform.h"
#include "storage/Image.h"
#include "view3d/material/_3Appearance.h"
#include "view3d/material/_3Material.h"
#include "view3d/material/_3TextureDescriptor.h"
#include "view3d/scene/_3GeoContainer.h"
#include "view3d/scene/_3Geometry.h"
#include "view3d/scene/_3ModelContext.h"
#include "view3d/scene/_3Models.h"

namespace Yx3d {
namespace {

int primitiveCodeOf(MeshType type)
{
    switch (type) {
    case MeshType::Triangles: return VR::Triangles;
    case MeshType::Quads: return VR::Quads;
    case MeshType::TriangleStrip: return VR::TriangleStrip;
    case MeshType::TriangleFan: return VR::TriangleFan;
    case MeshType::Points: return VR::Points;
    case MeshType::Lines: return VR::Lines;
    case MeshType::LineStrip: return VR::LineStrip;
    }
    // Reached only by a value that is none of the enumerators above.
    return VR::Triangles;
}

/// Present: the buffer is there and its elements can be read.
template <class T>
bool isPresent(const BufferReader<T>& elements, const _3BufferItem* buffer)
{
    // An empty buffer may have no data pointer and still counts as present. The caller must have
    // checked `buffer` for null.
    return elements && (buffer->getCount() == 0 || elements.data() != nullptr);
}

/// The texture's picture as four bytes a pixel; null when it is not among the model's textures or cannot be read.
std::shared_ptr<::Bitmap> textureBitmapOf(const _3Texture* texture)
{
    const SmartPtr<_3ModelContext> context = _3Models::context();
    Yx::Transform* descriptors = context ? context->getTextureDescriptors() : nullptr;
    if (!texture || !descriptors)
        return nullptr;
    for (const auto& child : descriptors->getChildren()) {
        auto* descriptor = dynamicCast<_3TextureDescriptor>(child.get());
        if (!descriptor || descriptor->getTexture() != texture)
            continue;
        // Loaded on first need. The test below also covers a load that brought no image; the
        // search then ends, as the first descriptor with this texture decides.
        if (!descriptor->getImage())
            descriptor->loadTexture();
        const Yx::Image* image = descriptor->getImage();
        if (!image || image->isEmpty())
            return nullptr;
        // Without the alpha flag the stored alpha is ignored and each pixel becomes opaque.
        const bool keepsAlpha = unsigned(image->getFormat()) & unsigned(Yx::ImageFormat::Alpha);
        std::vector<unsigned char> pixels;
        pixels.reserve(image->pixels().size() * 4);
        // The image keeps its bottom row first, the headset takes the top row first.
        for (int row = image->getHeight() - 1; row >= 0; --row) {
            for (const Rgba8& pixel : image->row(row))
                pixels.insert(pixels.end(), {pixel.r, pixel.g, pixel.b, keepsAlpha ? pixel.a : uint8_t(255)});
        }
        return std::make_shared<::Bitmap>(image->getWidth(), image->getHeight(), 4, std::move(pixels));
    }
    return nullptr;
}

/// The node's mesh record; nothing when a part that it needs is missing.
std::optional<VR::Mesh> meshRecordOf(const _3Mesh& node)
{
    const _3GeoContainer* container = node.getGeoContainer();
    const _3Geometry* geometry = container ? container->getGeometry() : nullptr;
    if (!geometry)
        return {};
    // Keeps the buffers held for the whole function, since the readers below are made from raw
    // pointers to them.
    const auto buffers = geometry->retainBuffers();
    if (!buffers.vertices || !buffers.indices)
        return {};
    const BufferReader<Vec3f> vertices(buffers.vertices.get());
    if (!isPresent(vertices, buffers.vertices.get()))
        return {};

    VR::Mesh mesh;
    mesh.primitive = primitiveCodeOf(geometry->getMeshType());
    mesh.vertices.assign(vertices.begin(), vertices.end());
    const size_t count = mesh.vertices.size();
    _3Appearance* appearance = container->getAppearance();
    const _3BufferItem* texCoordBuffer = buffers.texCoords.empty() ? nullptr : buffers.texCoords.front().get();

    // Colour has a fixed precedence: vertex colours, then a texture, then the material's diffuse
    // colour. Texture coordinates are not even looked at when there are vertex colours.
    if (buffers.colors) {
        const BufferReader<unsigned char> colors(buffers.colors.get());
        if (!isPresent(colors, buffers.colors.get()))
            return {};
        const size_t stride = buffers.colors->getElementSize();
        // The reader counts bytes, not colours. With a stride of 4, 100 vertices need 400 bytes
        // and vertex 2 starts at byte 8; bytes after the third of each element are skipped.
        if (stride < 3 || colors.size() < count * stride)
            return {};
        for (size_t i = 0; i < count; ++i)
            mesh.colors.push_back({colors[i * stride], colors[i * stride + 1], colors[i * stride + 2]});
    } else if (texCoordBuffer) {
        const BufferReader<Vec2f> texCoords(texCoordBuffer);
        if (!isPresent(texCoords, texCoordBuffer))
            return {};
        // Without an appearance there is no texture, and no material either.
        mesh.texture = appearance ? textureBitmapOf(appearance->getTexture()) : nullptr;
        if (mesh.texture) {
            // Stops at the shorter list, so there are never more coordinates than vertices.
            for (size_t i = 0; i < count && i < texCoords.size(); ++i)
                mesh.texCoords.push_back({texCoords[i].x, texCoords[i].y});
        }
    }
    // Also serves a mesh whose texture could not be read. The one colour is repeated for each
    // vertex.
    if (mesh.colors.empty() && !mesh.texture && appearance && appearance->getMaterial()) {
        const Vec3f diffuse = appearance->getMaterial()->getDiffuseColor();
        // Expects components from 0 to 1 and cuts off the fraction: 0.5 becomes 127, 1 becomes
        // 255.
        const auto byteOf = [](float component) { return static_cast<unsigned char>(int(component * 255.0f)); };
        mesh.colors.assign(count, {byteOf(diffuse.x), byteOf(diffuse.y), byteOf(diffuse.z)});
    }
    // Normals do not enter the record, but a normal buffer that cannot be read still rejects the
    // mesh.
    if (buffers.normals) {
        const BufferReader<Vec3f> normals(buffers.normals.get());
        if (!isPresent(normals, buffers.normals.get()))
            return {};
    }
    const BufferReader<uint32_t> indices(buffers.indices.get());
    if (!isPresent(indices, buffers.indices.get()))
        return {};
    mesh.indices.assign(indices.begin(), indices.end());
    return mesh;
}

} // namespace

MeshManager::MeshManager(_3Root* root) : m_root(root)
{
    // With a null root the list stays empty, so `getMeshesForScene` returns nothing and never uses
    // the root.
    if (m_root)
        updateMeshes();
}

MeshManager::~MeshManager()
{
    m_meshes.clear();
    m_root.reset();
}

void MeshManager::updateMeshes()
{
    // Needs a root. Clearing first keeps a repeated call from listing a mesh twice.
    m_meshes.clear();
    Yx::MutableObjectList<_3Mesh> listed;
    {
        // The lock covers only the walk through the scene; `listed` is declared outside the block
        // to outlive it.
        const Yx::AllocMain lock;
        listed = m_root->collect<_3Mesh>();
    }
    for (const auto& mesh : listed) {
        if (mesh && mesh->getVisibleFlg())
            m_meshes.push_back(mesh);
    }
}

std::vector<std::pair<VR::Mesh, Mat4d<float>>> MeshManager::getMeshesForScene() const
{
    std::vector<std::pair<VR::Mesh, Mat4d<float>>> result;
    for (const auto& node : m_meshes) {
        auto mesh = meshRecordOf(*node);
        // The vertices stay in the node's own coordinates, and the matrix beside them leads to the
        // root. Results keep the list's order but may be fewer, so an index here need not match
        // one in `m_meshes`.
        if (mesh)
            result.emplace_back(std::move(*mesh), Mat4d<float>(node->calcTrafoTo(m_root.get())));
    }
    return result;
}

} // namespace Yx3d
