/*
 * Builds point geometry from a node's coordinates and optional colours, and sets it on the mesh of
 * the enclosing Shape. The geometry is built once and kept in `translatedNode`, so a later call
 * with another parent connects the same one again. A failure in the build is recorded with its
 * reason and travels back as a null geometry, which the translation turns into TranslationFailed.
 * The helpers for colour bytes, index messages and mesh connection are independent of the point
 * set and have external linkage.
 */
#include "VRML/VRMLGeometries.h"

#include "Renderer3D/_3BufferManager.h"
#include "view3d/mesh/_3Mesh.h"
#include "view3d/scene/_3GeoContainer.h"
#include "view3d/scene/_3Geometry.h"

namespace Yx3d {

// Clamps before the conversion, because a float outside the range of unsigned char has no defined
// result there. The fraction is cut off, not rounded: 0.5 gives 127, and 1.7 gives 255.
Rgb8 colorBytesOf(const Vec3f& color)
{
    const auto byte = [](float component) {
        return static_cast<unsigned char>(std::clamp(component, 0.0f, 1.0f) * 255);
    };
    return {byte(color.x), byte(color.y), byte(color.z)};
}

// `what` is a singular noun that takes an "s": "point", 7 and a count of 4 give "names point 7,
// where the points run from 0 to 3". A count of 0 has its own wording, since `count - 1` would
// wrap around to the largest size_t.
VRMLFailure indexBeyond(const char* user, const char* what, int index, int line, size_t count)
{
    const String values = String(what) + "s";
    const String range = count == 0 ? String(", and there are no ") + values
                                    : String(", where the ") + values + String::printf(" run from 0 to %zu", count - 1);
    return {line, user, String("names ") + what + String::printf(" %d", index) + range};
}

// Null when the shape is null, its scene object is no mesh, or the mesh holds no geometry
// container; the geometry is then set nowhere.
_3GeoContainer* connectToMesh(_3Geometry* geometry, VRMLNode* shape)
{
    auto* mesh = shape ? dynamicCast<_3Mesh>(shape->get3Node()) : nullptr;
    auto* container = mesh ? dynamicCast<_3GeoContainer>(mesh->getField(_3Object::Data)) : nullptr;
    if (container)
        container->setGeometry(geometry);
    return container;
}

SmartPtr<_3Geometry> VRMLPointSet::failed(VRMLFailure why)
{
    failBecause(std::move(why));
    return nullptr;
}

SmartPtr<_3Geometry> VRMLPointSet::build()
{
    const auto* coordinates = fieldNode<VRMLCoord>(Coord);
    if (!coordinates)
        return failed("it has no Coordinate");
    const auto& points = coordinates->attr(VRMLCoord::Point).getValue();
    if (points.empty())
        return failed("its Coordinate has no points");
    const size_t count = points.size();
    const auto* colorNode = fieldNode<VRMLColor>(Color);
    const std::vector<Vec3f>* colors = colorNode ? &colorNode->attr(VRMLColor::Color).getValue() : nullptr;

    const auto manager = _3BufferManager::the();
    const auto colorBuffer = manager->createColor3ubBuffer(count);
    const auto vertexBuffer = manager->createVec3fBuffer(count);
    const auto indexBuffer = manager->createUIntBuffer(count);
    {
        // The writers live in this block only, so they are gone before the geometry takes the
        // buffers.
        BufferWriter<Rgb8> colorBytes(colorBuffer.get());
        BufferWriter<Vec3f> vertices(vertexBuffer.get());
        BufferWriter<uint32_t> indices(indexBuffer.get());
        if (!colorBytes || !vertices || !indices)
            return failed("there is not enough memory for it");
        // Colours count only when there is exactly one for each point. Three colours for four
        // points are ignored altogether and all four become grey, which also keeps `(*colors)[i]`
        // in range.
        const bool colored = colors && colors->size() == count;
        for (size_t i = 0; i < count; ++i) {
            colorBytes[i] = colored ? colorBytesOf((*colors)[i]) : Rgb8{204, 204, 204};
            vertices[i] = points[i];
            indices[i] = static_cast<uint32_t>(i);
        }
    }
    const auto geometry = make<_3Geometry>();
    geometry->setColorBuffer(colorBuffer);
    geometry->setVertexBuffer(vertexBuffer);
    geometry->setIndexBuffer(indexBuffer);
    geometry->setMeshType(MeshType::Points);
    return geometry;
}

Result VRMLPointSet::translateAndConnectTo(VRMLNode* parent)
{
    if (!translatedNode) {
        translatedNode = build();
        if (!translatedNode)
            return Result::TranslationFailed;
    }
    // Comes after the build, so a node without usable points reports that reason even when it also
    // has no parent.
    if (!parent)
        return failBecause(InNoShape);
    connectToMesh(static_cast<_3Geometry*>(translatedNode.get()), parent);
    return Result::Ok;
}

} // namespace Yx3d
