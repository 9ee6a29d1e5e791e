/*
 * Keeps the descriptors of a model's textures as children of one folder node. `add` and `adopt`
 * both pick a free name before they attach a descriptor, and hold the model lock throughout, so no
 * other holder of that lock can take the name in between.
 */
#include "view3d/scene/TextureFolder.h"

#include "model/AllocMain.h"
#include "storage/Image.h"
#include "view3d/material/_3Texture.h"

#include <set>

namespace Yx3d {

Yx::MutableObjectList<_3TextureDescriptor> TextureFolder::descriptors() const
{
    return m_folder->collect<_3TextureDescriptor>(1, 1);
}

_3TextureDescriptor* TextureFolder::add(const String& name, _3Texture* texture, Yx::Image* image)
{
    const Yx::AllocMain lock;
    if (!texture || !image || find(texture))
        return nullptr;
    const auto descriptor = make<_3TextureDescriptor>();
    descriptor->setName(uniqueName(name));
    descriptor->setTexture(texture, image);
    m_folder->addChild(descriptor);
    return descriptor;
}

Result TextureFolder::adopt(_3TextureDescriptor& stored, const String& file, bool loadAtOnce)
{
    const Yx::AllocMain lock;
    // With "Wood" taken, a stored "Wood" becomes "Wood 2", and its image is then loaded now even
    // if `loadAtOnce` is false.
    const String name = uniqueName(stored.getName());
    // The file knows the image by the old name only.
    const bool loadNow = loadAtOnce || name != stored.getName();
    stored.setFileName(file);
    stored.setStoredInModel(!loadNow);
    if (!loadNow)
        stored.claimStoredImage();
    const bool isUsable = !loadNow || stored.loadTexture() == Result::Ok;
    if (!isUsable)
        stored.leaveStoredImage(name);
    // Renamed only after the load, which still needs the old name. A descriptor whose load failed
    // joins the folder as well; only the result tells the caller.
    stored.setName(name);
    m_folder->addChild(&stored);
    return isUsable ? Result::Ok : Result::TextureMissing;
}

_3TextureDescriptor* TextureFolder::find(const _3Texture* texture) const
{
    if (!texture)
        return nullptr;
    // A texture may have descriptors elsewhere too; only one that lies directly in this folder
    // counts.
    for (const auto& descriptor : texture->getHosts<_3TextureDescriptor>()) {
        if (descriptor->getParent() == m_folder)
            return descriptor;
    }
    return nullptr;
}

bool TextureFolder::remove(const _3Texture* texture)
{
    const Yx::AllocMain lock;
    _3TextureDescriptor* descriptor = find(texture);
    return descriptor && m_folder->rmChild(descriptor);
}

void TextureFolder::removeUnused()
{
    const Yx::AllocMain lock;
    for (const auto& descriptor : descriptors()) {
        // The one remaining reference is the descriptor's own. A descriptor without a texture
        // stays.
        if (const _3Texture* texture = descriptor->getTexture(); texture && texture->getRefCount() == 1)
            m_folder->rmChild(descriptor);
    }
}

String TextureFolder::uniqueName(const String& wanted) const
{
    // Takes no lock itself; the callers hold it until the new name is in the folder.
    std::set<String> taken;
    for (const auto& child : m_folder->getChildren())
        taken.insert(child->getName());
    const String stem = wanted.isEmpty() ? "Texture" : wanted;
    String name = stem;
    // The first name has no number: with "Wood" and "Wood 2" taken, the result is "Wood 3".
    for (int number = 2; taken.contains(name); ++number)
        name = String(stem) << " " << number;
    return name;
}

} // namespace Yx3d
