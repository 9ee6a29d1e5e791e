#pragma once

#include "model/Transform.h"
#include "view3d/material/_3TextureDescriptor.h"

namespace Yx3d {

/// The textures that are saved with one model, each with a descriptor whose name no other has.
/// Any thread; changes take the model lock.
class TextureFolder {
public:
    /// The descriptors are its children. It is not part of the model's tree.
    Yx::Transform* folder() const { return m_folder; }
    Yx::MutableObjectList<_3TextureDescriptor> descriptors() const;

    /// Null for a null argument, and for a texture that is known already.
    _3TextureDescriptor* add(const String& name, _3Texture* texture, Yx::Image* image);
    /// Takes in a descriptor that was read from a file, and loads its texture now or leaves that for later.
    Result adopt(_3TextureDescriptor& stored, const String& file, bool loadAtOnce);
    _3TextureDescriptor* find(const _3Texture* texture) const;
    bool remove(const _3Texture* texture);
    /// Drops the textures that only their descriptor holds.
    void removeUnused();

private:
    String uniqueName(const String& wanted) const;

    const SmartPtr<Yx::Transform> m_folder = make<Yx::Transform>();
};

} // namespace Yx3d
