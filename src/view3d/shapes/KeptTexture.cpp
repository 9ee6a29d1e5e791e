/*
 * Keeps the texture put on an object as two attributes, a name and five numbers, and puts it back
 * on the nodes of a new aspect. `takeUpKeptTexture` looks the name up among the textures of the
 * object's model, makes a mapping of the kept parameters and goes from node to node. By mode and
 * kind of node, the coordinates are the node's defaults, come from a cube mapping in global space,
 * or stay as the node made them. `keptTextureMapping` takes the model lock again inside its
 * caller's, so the lock has to allow nesting.
 */
#include "view3d/shapes/KeptTexture.h"

#include "Renderer3D/_3BufferItem.h"
#include "model/AllocMain.h"
#include "model/ModelContext.h"
#include "model/Models.h"
#include "model/RootObject.h"
#include "model/Transform.h"
#include "view3d/material/_3Appearance.h"
#include "view3d/material/_3Texture.h"
#include "view3d/material/_3TextureDescriptor.h"
#include "view3d/mesh/_3Mesh.h"
#include "view3d/scene/_3GeoContainer.h"
#include "view3d/scene/_3Geometry.h"
#include "view3d/scene/_3Models.h"
#include "view3d/shapes/Tessellated.h"
#include "view3d/shapes/_3Box.h"
#include "view3d/shapes/_3PlaneEx.h"

#include <cmath>

namespace Yx3d {
namespace {

const String TextureAttrName = "Texture";
/// The mode, then the scales and the offsets.
const String MappingAttrName = "TextureMapping";

// Adds the attribute on first use and sets only a value that differs, so keeping the same thing
// twice changes nothing.
template <class T>
void setCustom(Yx::Object& object, const String& name, const T& value)
{
    if (!object.findAttribute<T>(name))
        object.addAttribute(name, make<Yx::Attr<T>>());
    if (auto* attribute = object.findAttribute<T>(name); attribute && attribute->get() != value)
        attribute->setValue(value);
}

/// The texture of that name among those of the object's model.
SmartPtr<_3Texture> textureNamed(const Yx::Object& object, const String& name)
{
    const Yx::RootObject* root = object.findRoot();
    for (const auto& model : Yx::Models::the()->getContexts()) {
        // Comparing roots picks the model that the object belongs to; a texture of the same name
        // in another open model is not taken.
        const auto extension = model->root() == root ? _3Models::contextOf(*model) : nullptr;
        const Yx::Transform* folder = extension ? extension->getTextureDescriptors() : nullptr;
        for (const auto& child : folder ? folder->getChildren() : Yx::ObjectList()) {
            if (const auto* descriptor = dynamicCast<_3TextureDescriptor>(child.get());
                descriptor && descriptor->getName() == name)
                return descriptor->getTexture();
        }
    }
    return nullptr;
}

} // namespace

std::optional<TextureMappingParams> mappingOf(const TextureToolParams& params)
{
    // The scales are inverted: a scaleX of 4 gives a scaleU of 0.25. A scale of 0 gives infinity,
    // which the test below turns into no mapping.
    const TextureMappingParams mapping{.scaleU = float(1 / params.scaleX),
                                       .scaleV = float(1 / params.scaleY),
                                       .offsetU = float(params.offsetX),
                                       .offsetV = float(params.offsetY)};
    const bool usable = std::isfinite(mapping.scaleU) && std::isfinite(mapping.scaleV) &&
                        std::isfinite(mapping.offsetU) && std::isfinite(mapping.offsetV);
    return usable ? std::optional(mapping) : std::nullopt;
}

bool hasOwnCoordinateMapping(const _3Object& node)
{
    return isA<_3Mesh>(&node) || isA<_3Box2>(&node) || isA<_3PlaneEx>(&node);
}

bool setTextureCoordinates(_3Geometry& geometry, Texture2dMapping& mapping, const Mat4d<float>& toGlobal)
{
    // Stays 0 for any other mesh type, which ends the function below before the geometry is
    // changed.
    size_t corners = 0;
    if (geometry.getMeshType() == MeshType::Triangles)
        corners = 3;
    else if (geometry.getMeshType() == MeshType::Quads)
        corners = 4;
    const SmartPtr<_3BufferItem> vertexItem = geometry.getVertexBuffer();
    const SmartPtr<_3BufferItem> indexItem = geometry.getIndexBuffer();
    if (!corners || !vertexItem || !indexItem)
        return false;

    // Holds one pair for each vertex, not for each index, which is why polygons that share a
    // vertex also share its coordinates.
    const auto coordinates = make<_3BufferItem>(vertexItem->getCount(), sizeof(Vec2f), BufferKind::Static);
    {
        // The readers and the writer live only in this block, so they are gone before the geometry
        // gets the new buffer.
        const BufferReader<Vec3f> vertices(vertexItem.get());
        const BufferReader<uint32_t> indices(indexItem.get());
        BufferWriter<Vec2f> written(coordinates.get());
        std::vector<Vec3f> polygon(corners);
        // An incomplete polygon at the end is left out: with 10 indices, triangles start at 0, 3
        // and 6, and the last index is not used.
        for (size_t first = 0; first + corners <= indices.size(); first += corners) {
            bool inside = true;
            for (size_t corner = 0; corner < corners; ++corner) {
                const uint32_t index = indices[first + corner];
                // Once an index lies past the vertices, no further corner is looked up and the
                // whole polygon is skipped.
                inside = inside && index < vertices.size();
                polygon[corner] = inside ? toGlobal.transformPoint(vertices[index]) : Vec3f();
            }
            if (!inside)
                continue;
            // The mapping holds its result only until the next call, so it is copied out at once.
            mapping.computeTextureCoordinates(polygon);
            for (size_t corner = 0; corner < corners; ++corner)
                written[indices[first + corner]] = mapping.coordinates[corner];
        }
    }
    geometry.setTexCoordBuffer(coordinates, 0);
    return true;
}

void keepTextureUse(Yx::Object& object, const String& texture, TextureCoordinateMode mode,
                    const TextureToolParams& params)
{
    const Yx::AllocMain lock;
    // An object that never had a texture stays as it was, which is plain.
    if (texture.isEmpty() && !object.findAttribute<String>(TextureAttrName))
        return;
    // An empty name is written over the earlier one and the attribute stays; `keptTextureMapping`
    // reads that as no texture.
    setCustom(object, TextureAttrName, texture);
    setCustom(object, MappingAttrName,
              std::vector<double>{double(int(mode)), params.scaleX, params.scaleY, params.offsetX, params.offsetY});
}

std::optional<KeptMapping> keptTextureMapping(const Yx::Object& object)
{
    const Yx::AllocMain lock;
    const auto* name = object.findAttribute<String>(TextureAttrName);
    if (!name || name->get().isEmpty())
        return std::nullopt;
    // Starts from object mode, scale 1 and offset 0, which stand if the list is missing or does
    // not have five numbers.
    KeptMapping kept;
    if (const auto* mapping = object.findAttribute<std::vector<double>>(MappingAttrName);
        mapping && mapping->get().size() == 5) {
        const std::vector<double> values = mapping->get();
        // Only the numbers of Original (0) and Cube (2) change the mode; anything else, such as
        // 1.5, leaves Object. So {2, 4, 1, 0.5, 0} gives Cube with scales 4 and 1 and offsets 0.5
        // and 0.
        if (values[0] == int(TextureCoordinateMode::Original) || values[0] == int(TextureCoordinateMode::Cube))
            kept.mode = TextureCoordinateMode(int(values[0]));
        kept.params = {values[1], values[2], values[3], values[4]};
    }
    return kept;
}

KeptTextureUse keptTextureUseOf(const Yx::Object& object)
{
    // Copies both attributes without the checks of `keptTextureMapping`, so that even a list it
    // would pass over can be put back unchanged.
    const Yx::AllocMain lock;
    KeptTextureUse kept;
    if (const auto* texture = object.findAttribute<String>(TextureAttrName))
        kept.texture = texture->get();
    if (const auto* mapping = object.findAttribute<std::vector<double>>(MappingAttrName))
        kept.mapping = mapping->get();
    return kept;
}

void restoreKeptTextureUse(Yx::Object& object, const KeptTextureUse& kept)
{
    const Yx::AllocMain lock;
    if (kept.texture || object.findAttribute<String>(TextureAttrName))
        setCustom(object, TextureAttrName, kept.texture.value_or(String()));
    // A mapping that was missing before is left as it is now; beside an empty name
    // `keptTextureMapping` does not read it.
    if (kept.mapping)
        setCustom(object, MappingAttrName, *kept.mapping);
}

std::optional<TextureMappingParams> drawnTextureMapping(const _3Object& node)
{
    // Tessellated over two different bases makes two separate types, so each needs its own cast.
    if (const auto* shape = dynamic_cast<const Tessellated<_3Object>*>(&node))
        return shape->getTextureMapping();
    if (const auto* shape = dynamic_cast<const Tessellated<_3Primitive>*>(&node))
        return shape->getTextureMapping();
    return std::nullopt;
}

void takeUpKeptTexture(const Yx::Object& object, _3Object& aspect)
{
    const Yx::AllocMain lock;
    const auto* name = object.findAttribute<String>(TextureAttrName);
    const SmartPtr<_3Texture> texture = name && !name->get().isEmpty() ? textureNamed(object, name->get()) : nullptr;
    // Ends here, with the nodes unchanged, for a missing or empty name and for one that leads to
    // no texture in the model.
    if (!texture)
        return;
    const auto [mode, params] = keptTextureMapping(object).value_or(KeptMapping());
    const auto mapping = mappingOf(params);
    const auto cube = make<Texture2dCubeMapping>();
    if (mapping)
        cube->params = *mapping;

    for (const auto& node : aspect.collect<_3Object>()) {
        _3GeoContainer* container = node->getNumRenderObjects() ? node->getGeoContainer() : nullptr;
        if (!container)
            continue;
        // The texture hangs on an appearance, so a container without one is given a new one first.
        if (!container->getAppearance())
            container->setAppearance(make<_3Appearance>());
        container->getAppearance()->setTexture(texture.get());
        _3Geometry* geometry = node->getGeometry();
        // The texture is already on at this point and only the coordinates are skipped. A kept
        // scale of 0, which makes no mapping, thus still shows the texture, with whatever
        // coordinates the node has.
        if (!mapping || !geometry || !_3GeoContainer::isGeometryOfTexturedObject(geometry))
            continue;
        // A node without its own mapping takes the defaults in every mode. A mesh, box or extended
        // plane takes them only in object mode; in original mode neither branch runs and it keeps
        // its own.
        if (mode == TextureCoordinateMode::Object || !hasOwnCoordinateMapping(*node)) {
            node->addDefaultTextureCoordinates(&*mapping);
        } else if (mode == TextureCoordinateMode::Cube) {
            // The aspect stands in for the object, whose own place its node keeps; its parents give the rest.
            Yx::GatherTrafoOut gather;
            node->parentVisitor(gather);
            // Adds to the same gather what lies above the object; without a parent, only the place
            // within the aspect counts.
            if (const auto parent = object.retainParent())
                parent->parentVisitor(gather);
            setTextureCoordinates(*geometry, *cube, Mat4d<float>(gather.getTrafo()));
        }
    }
}

} // namespace Yx3d
