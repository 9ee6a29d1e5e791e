/*
 * Translates between mesh records and mesh nodes in both directions. Towards a node, a record
 * becomes buffers and an appearance, and a texture splits the vertices so that each triangle
 * corner has its own. Towards a record, the node's buffers are checked against each other before
 * anything is copied, and an empty record stands for a node that cannot be translated. Textures go
 * through the context of the models, which is asked again for the picture when a node is turned
 * back into a record.
 */
#include "view3d/mesh/MeshConverter.h"

#include "base/FieldFigure.h"
#include "mesh/Trigon.h"
#include "model/AllocMain.h"
#include "storage/Image.h"
#include "view3d/material/_3Texture.h"
#include "view3d/material/_3TextureDescriptor.h"
#include "view3d/mesh/_3Mesh.h"
#include "view3d/scene/ShapeParts.h"
#include "view3d/scene/_3Models.h"

namespace Yx3d {
namespace {

/// A static buffer with `element(0)` to `element(count - 1)`.
template <class Function>
SmartPtr<_3BufferItem> bufferOf(size_t count, Function element)
{
    using Element = std::invoke_result_t<Function, size_t>;
    // The element size comes from the return type of `element`, so a callable must return exactly
    // the type that the buffer is to hold. This is why the callers convert explicitly, as in
    // `uint32_t(i)`.
    auto buffer = make<_3BufferItem>(count, sizeof(Element), BufferKind::Static);
    const BufferWriter<Element> elements(buffer);
    for (size_t i = 0; i < count; ++i)
        elements[i] = element(i);
    return buffer;
}

SmartPtr<_3BufferItem> smoothNormalsOf(const Trigon::Mesh& record)
{
    // Each vertex sums up the normals of the faces that use it, and the sum is then brought to
    // length 1. Faces that share a vertex thus share its normal, which makes the edge between them
    // look smooth.
    const std::vector<Trigon::Position> faceNormals = TrigonInternal::calculateNormals(record);
    std::vector<Trigon::Position> sums(record.vertices.size());
    for (size_t face = 0; face < record.faces.size(); ++face) {
        for (const uint32_t vertex : record.faces[face])
            sums[vertex] += faceNormals[face];
    }
    return bufferOf(sums.size(), [&](size_t i) {
        const double length = sums[i].length();
        // A vertex that no face uses, or whose face normals cancel out, keeps a zero normal
        // instead of a division by zero.
        return length == 0 ? Vec3f() : Vec3f(sums[i] / length);
    });
}

/// Each corner is a vertex of its own, since the faces around a vertex can differ in its texture coordinates.
void makeGeometryBuffersWithTexture(const Trigon::Mesh& record, _3Geometry& geometry)
{
    // Corner `i` belongs to face `i / 3` and is its corner `i % 3`: corner 7 is corner 1 of face
    // 2. Two faces with 4 shared vertices become 6 vertices here, and the index list simply counts
    // from 0 to 5.
    const size_t corners = 3 * record.faces.size();
    geometry.setVertexBuffer(
        bufferOf(corners, [&](size_t i) { return Vec3f(record.vertices[record.faces[i / 3][i % 3]].position); }));
    geometry.setIndexBuffer(bufferOf(corners, [](size_t i) { return uint32_t(i); }));
    geometry.setTexCoordBuffer(bufferOf(corners, [&](size_t i) { return Vec2f(record.faceTexCoords[i / 3][i % 3]); }),
                               0);
}

void makeGeometryBuffersWithoutTexture(const Trigon::Mesh& record, _3Geometry& geometry)
{
    const auto& vertices = record.vertices;
    geometry.setVertexBuffer(bufferOf(vertices.size(), [&](size_t i) { return Vec3f(vertices[i].position); }));
    // The vertices stay shared, so the indices of the faces are taken over as they are, three to a
    // face.
    geometry.setIndexBuffer(bufferOf(3 * record.faces.size(), [&](size_t i) { return record.faces[i / 3][i % 3]; }));
    // Normals are worked out for a material, which needs them for its lighting; without one, the
    // colours of the vertices are drawn instead.
    if (record.material)
        geometry.setNormalBuffer(smoothNormalsOf(record));
    else
        geometry.setColorBuffer(bufferOf(vertices.size(), [&](size_t i) { return vertices[i].color; }));
}

SmartPtr<_3Texture> textureOf(const Trigon::Mesh& record, const String& name)
{
    // The size is not checked against the pixels, so the record must hold a full picture of four
    // channels.
    const auto image = make<Yx::Image>(record.textureSize.x, record.textureSize.y, Yx::ImageFormat::ColorAlpha,
                                       record.texturePixels.data());
    auto texture = make<_3Texture>();
    texture->setImage(image.get());
    texture->setTextureFunction(_3Texture::REPLACE_WITH_TEXTURE);
    // Without a context the node still gets its texture, but the texture is not registered under
    // the name.
    if (const auto context = _3Models::context())
        context->addTexture(name, texture, image);
    return texture;
}

SmartPtr<_3Material> materialOf(const Trigon::Material& record)
{
    auto material = make<_3Material>();
    // The record keeps single precision; the material keeps the figures that the file gave.
    material->setAmbientIntensity(asWritten(record.ambientIntensity));
    material->setDiffuseColor(record.diffuse);
    material->setSpecularColor(record.specular);
    material->setEmissiveColor(record.emissive);
    material->setShininess(asWritten(record.shininess));
    material->setTransparency(asWritten(record.transparency));
    return material;
}

Trigon::Material recordOf(const _3Material& material)
{
    // The counterpart of `materialOf`. The intensity, shininess and transparency are narrowed to
    // single precision, as the record holds them.
    return {.ambientIntensity = float(material.getAmbientIntensity()),
            .diffuse = material.getDiffuseColor(),
            .specular = material.getSpecularColor(),
            .emissive = material.getEmissiveColor(),
            .shininess = float(material.getShininess()),
            .transparency = float(material.getTransparency())};
}

/// The picture that the model keeps for a texture, or null.
SmartPtr<Yx::Image> imageOf(const _3Texture* texture)
{
    // The lock is held over the lookup, the loading and the reading of the picture, so that they
    // see one state of the model.
    const Yx::AllocMain lock;
    const auto context = _3Models::context();
    _3TextureDescriptor* descriptor = context ? context->findTextureDescriptor(texture) : nullptr;
    // A picture is loaded when it is first asked for. If loading brings none, the result is null
    // and the caller goes on as if there were no texture.
    if (descriptor && !descriptor->getImage())
        descriptor->loadTexture();
    return descriptor ? descriptor->getImage() : nullptr;
}

/// False when the arrays do not fit together. `colors` and `texCoords` may be empty.
bool addTriangles(Trigon::Mesh& record, std::span<const Vec3f> vertices, std::span<const uint32_t> indices,
                  std::span<const Rgb8> colors, std::span<const Vec2f> texCoords)
{
    // Colours and texture coordinates are given for each vertex, so they must be as many as the
    // vertices or none.
    const auto fits = [&](const auto& array) { return array.empty() || array.size() == vertices.size(); };
    // The empty list is ruled out first, because the maximum of an empty range is undefined. With
    // 4 vertices, index 3 passes and index 4 fails. All tests come before the first write, so a
    // refused call leaves the record untouched.
    if (indices.empty() || indices.size() % 3 != 0 || std::ranges::max(indices) >= vertices.size() || !fits(colors) ||
        !fits(texCoords))
        return false;

    for (size_t i = 0; i < vertices.size(); ++i) {
        Trigon::Vertex& vertex = record.vertices.emplace_back(Trigon::Position(vertices[i]));
        if (!colors.empty())
            vertex.color = colors[i];
    }
    // The node has one coordinate for each vertex and the record one for each corner of a face, so
    // a shared vertex has its coordinate repeated. The bound on the indices covers this access
    // too, as both arrays are equally long.
    const auto texCoord = [&](size_t corner) { return Trigon::TexCoord(texCoords[indices[corner]]); };
    for (size_t i = 0; i < indices.size(); i += 3) {
        record.faces.push_back({indices[i], indices[i + 1], indices[i + 2]});
        if (!texCoords.empty())
            record.faceTexCoords.push_back({texCoord(i), texCoord(i + 1), texCoord(i + 2)});
    }
    return true;
}

} // namespace

SmartPtr<Yx::Object> MeshConverter::trigonMeshTo_3Mesh(const Trigon::Mesh& record) const
{
    const auto node = make<_3Mesh>();
    const auto appearance = make<_3Appearance>();
    const auto geometry = make<_3Geometry>();
    // A material is set even when the record has a texture as well.
    if (record.material) {
        appearance->setMaterial(materialOf(*record.material));
        // A see-through material blends, as it does when the model that keeps the mesh is opened again.
        if (record.material->transparency > 0)
            appearance->setMixMode(_3Appearance::getMixMode(record.material->transparency));
    }
    // A texture takes precedence: the node then gets neither normals nor colours.
    if (record.isTextured()) {
        appearance->setTexture(textureOf(record, node->getName()));
        makeGeometryBuffersWithTexture(record, *geometry);
    } else {
        makeGeometryBuffersWithoutTexture(record, *geometry);
    }
    // Triangles are drawn from both sides, whichever way round the record lists their corners.
    geometry->setCullingMode(CullingMode::None);

    node->getGeoContainer()->setGeometry(geometry);
    node->getGeoContainer()->setAppearance(appearance);
    return node;
}

Trigon::Mesh MeshConverter::_3MeshToTrigonMesh(const SmartPtr<Yx::Object>& node) const
{
    // An object of another class gives null here and so an empty record, as does a mesh without
    // geometry.
    const auto mesh = dynamicCast<_3Mesh>(node);
    const _3Geometry* geometry = mesh ? mesh->getGeometry() : nullptr;
    if (!geometry)
        return {};

    const _3Appearance* appearance = mesh->getAppearance();
    // The picture is looked up only if there are coordinates to place it with, which spares
    // loading one that could not be used.
    const auto image = appearance && geometry->getTexCoordBuffer(0) ? imageOf(appearance->getTexture()) : nullptr;
    // Without a picture the coordinates are left out as well. The branch for textures below relies
    // on this when it reads the image without a check.
    const BufferReader<Vec2f> texCoords(image ? geometry->getTexCoordBuffer(0) : nullptr);
    const BufferReader<Rgb8> colors(geometry->getColorBuffer());

    Trigon::Mesh record;
    // A texture goes before colours and colours before a material. The material is recorded only
    // when neither of the others is there, and a node that has none of the three gives an empty
    // record.
    if (!texCoords.empty()) {
        record.textureSize = image->getSize();
        record.texturePixels.assign(image->pixels().begin(), image->pixels().end());
    } else if (colors.empty()) {
        if (!appearance || !appearance->getMaterial())
            return {};
        record.material = std::make_shared<Trigon::Material>(recordOf(*appearance->getMaterial()));
    }
    const BufferReader<Vec3f> vertices(geometry->getVertexBuffer());
    const BufferReader<uint32_t> indices(geometry->getIndexBuffer());
    // A fresh record is returned on failure, because this one may already hold pixels or a
    // material.
    if (!addTriangles(record, vertices, indices, colors, texCoords))
        return {};
    return record;
}

bool MeshConverter::shouldUseMaterial(const SmartPtr<Yx::Object>& node) const
{
    const auto mesh = dynamicCast<_3Mesh>(node);
    return mesh && mesh->shouldUseMaterial();
}

Yx::Object* Mesh3dAspectConstructor::createFrom(Yx::Object* object, Yx::VisibilityManager*)
{
    // The lock covers the fetching of the aspect; for objects other than meshes the result is
    // null.
    const Yx::AllocMain lock;
    return isA<Yx::Mesh>(object) ? object->get3dAspect() : nullptr;
}

} // namespace Yx3d
