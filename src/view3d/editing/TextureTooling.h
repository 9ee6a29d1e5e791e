#pragma once

#include "Renderer3D/_3BufferItem.h"
#include "model/RootObject.h"
#include "view3d/material/_3Appearance.h"
#include "view3d/material/_3Texture.h"
#include "view3d/scene/_3Geometry.h"
#include "view3d/scene/_3Object.h"
#include "view3d/shapes/KeptTexture.h"

#include <map>
#include <memory>

namespace Yx3d {

class Texture2dMapping;

/// What comes after the last backslash, slash or colon of a path; the whole path when it has none.
String textureNameFromPath(const String& path);

/// What the texture tool does to the nodes at and below one object, without its widgets: it remembers the
/// coordinates that they had when it was opened, and puts on a texture with coordinates of one of the modes. The
/// views that show the nodes draw nothing until an apply is done. UI thread; it takes the scene and model locks itself.
class TextureTooling {
public:
    /// Notes what the nodes wear, and what the objects of the model that they show keep of it, to be put back.
    explicit TextureTooling(SmartPtr<_3Object> object);
    TextureTooling(const TextureTooling&) = delete;
    ~TextureTooling();

    /// Whether the object or a node below it draws a geometry that can wear a texture: what the tool works on.
    /// Under the model lock.
    static bool texturesSomething(_3Object& object);

    /// Remembers the coordinates of stage 0 of the meshes, boxes and extended planes. False when none have any.
    bool saveOriginal();
    bool hasOriginals() const { return !m_originals.empty(); }

    /// Null takes the textures away. The objects of the model that the nodes show keep what was put on them.
    void apply(_3Texture* texture, TextureCoordinateMode mode, const TextureToolParams& params);
    /// Gives the nodes and the objects back what they had when the tooling was made.
    void restore();

    /// The texture of the first node that wore one when the tooling was made; null when none did.
    const _3Texture* getWornTexture() const;
    /// The mode and parameters kept by the first object that keeps a texture.
    std::optional<KeptMapping> getKeptMapping() const;

private:
    using Blocks = std::vector<std::unique_ptr<class BlockRender>>;

    /// What one node had on.
    struct Worn {
        SmartPtr<_3Object> node;
        SmartPtr<_3Appearance> appearance;
        SmartPtr<_3Texture> texture;
        SmartPtr<_3Geometry> geometry;
        SmartPtr<_3BufferItem> coordinates;
        std::optional<TextureMappingParams> drawnMapping;
    };
    /// What keeps the use of the texture for the nodes: the objects of the model that they show, else the nodes.
    std::vector<SmartPtr<Yx::Object>> shownObjects() const;

    void applyTexture(_3Texture* texture, Blocks& blocks);
    void applyTextureCoordinates(TextureCoordinateMode mode, const TextureToolParams& params, Blocks& blocks);
    /// Keeps the views of the node, and of all that share its data, from drawing, and asks them for a frame.
    static void block(const _3Object& node, Blocks& blocks);
    /// Each object of the model whose nodes were textured keeps what they were given, so that the model saves it.
    void keepUse(const _3Texture* texture, TextureCoordinateMode mode, const TextureToolParams& params) const;

    SmartPtr<_3Object> m_object;
    /// What the applies changed of the model, which a restore takes back.
    Yx::TakeBackMark m_changes;
    std::map<SmartPtr<_3Geometry>, SmartPtr<_3BufferItem>> m_originals;
    std::vector<Worn> m_worn;
    std::vector<std::pair<SmartPtr<Yx::Object>, KeptTextureUse>> m_keptUses;
};

} // namespace Yx3d
