#pragma once

#include "model/Object.h"
#include "view3d/material/Texture2dMapping.h"

#include <optional>
#include <vector>

namespace Yx3d {

class _3Geometry;
class _3Object;

/// How the texture tool gives the geometries that it textures their coordinates.
enum class TextureCoordinateMode { Original, Object, Cube };

/// Scale and offset of the coordinates; a scale of 2 repeats the texture half as often.
struct TextureToolParams {
    double scaleX = 1, scaleY = 1;
    double offsetX = 0, offsetY = 0;
    bool operator==(const TextureToolParams&) const = default;
};

/// The mapping that the parameters make; none where a scale of 0 would make every coordinate infinite.
std::optional<TextureMappingParams> mappingOf(const TextureToolParams& params);

/// Meshes, boxes and extended planes make their coordinates in their own way, which the original and the cube modes
/// keep or replace; every other node takes its default coordinates in every mode.
bool hasOwnCoordinateMapping(const _3Object& node);

/// Gives the triangles or quads of the geometry the coordinates that `mapping` makes of their corners in the frame
/// of `toGlobal`, as its texture coordinates of stage 0. A corner of several keeps those of the last. Without
/// indices the coordinates are zero. False, and no change, for other primitives or without vertices.
bool setTextureCoordinates(_3Geometry& geometry, Texture2dMapping& mapping, const Mat4d<float>& toGlobal);

// What the texture tool put on an object of the model is kept in two attributes of the object, which the model saves:
// the texture's name, and the mode and parameters of its coordinates. The object's aspect takes them up again when it
// is built, as after the model has been opened. Both take the model lock.

/// An empty name keeps no texture.
void keepTextureUse(Yx::Object& object, const String& texture, TextureCoordinateMode mode,
                    const TextureToolParams& params);
/// The mode and parameters kept beside a texture's name; none where the object keeps no texture.
struct KeptMapping {
    TextureCoordinateMode mode = TextureCoordinateMode::Object;
    TextureToolParams params;
};
std::optional<KeptMapping> keptTextureMapping(const Yx::Object& object);

/// The two attributes as they stand, to be put back as they were; a missing one is empty.
struct KeptTextureUse {
    std::optional<String> texture;
    std::optional<std::vector<double>> mapping;
};
KeptTextureUse keptTextureUseOf(const Yx::Object& object);
/// An attribute that was missing and has been added since keeps no texture: its name is empty.
void restoreKeptTextureUse(Yx::Object& object, const KeptTextureUse& kept);

/// The parameters with which a node that makes its coordinates as it is drawn, such as a pipe, makes them; none for
/// a node that writes its coordinates at once.
std::optional<TextureMappingParams> drawnTextureMapping(const _3Object& node);

/// Puts the kept texture on the nodes of the object's new aspect, if the object keeps one and the model still has
/// it, with coordinates of the kept mode.
void takeUpKeptTexture(const Yx::Object& object, _3Object& aspect);

} // namespace Yx3d
