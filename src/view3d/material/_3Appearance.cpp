/*
 * Holds together the material, texture, texture transform and render modes of a surface. The three
 * objects live in fields of the base container, while the two modes are atomic members that
 * copying and reading must handle here. A transparency is turned into a mix mode by one static
 * function, which reading also uses.
 */
#include "view3d/material/_3Appearance.h"

#include "view3d/material/Comparison.h"
#include "view3d/material/_3Texture.h"
#include "view3d/scene/_3Transform.h"

#include <cmath>

namespace Yx3d {

SmartPtr<_3Appearance> _3Appearance::withColor(const Vec3f& diffuse)
{
    const auto material = make<_3Material>();
    material->setDiffuseColor(diffuse);
    auto appearance = make<_3Appearance>();
    appearance->setMaterial(material);
    return appearance;
}

void _3Appearance::init(CreateType type, const Yx::AttrContainer* source)
{
    Base::init(type, source);
    if (const auto* original = dynamicCast<_3Appearance>(source)) {
        // The modes are members and not attributes, so they are carried over by hand.
        m_mixMode = original->getMixMode();
        m_zBufMode = original->getZBufMode();
        // Follows the base call and sets the source's own texture whatever the type of copy, so
        // both appearances point to one texture.
        setTexture(original->getTexture());
    }
}

void _3Appearance::initRead()
{
    Base::initRead();
    const _3Material* material = getMaterial();
    // Only the initial Copy mode is replaced; a mode that was set otherwise stays.
    if (material && getMixMode() == MixMode::Copy && material->getTransparency() > 0)
        setMixMode(getMixMode(material->getTransparency()));
}

Result _3Appearance::setDefault()
{
    return setMaterial(make<_3Material>());
}

_3Texture* _3Appearance::getTexture() const
{
    return field(Texture);
}

_3Transform* _3Appearance::getTextureTransform() const
{
    return field(TextureTransform);
}

Result _3Appearance::setMaterial(_3Material* material)
{
    return setRequiredField(Material, material);
}

Result _3Appearance::setTextureTransform(_3Transform* transform)
{
    return setRequiredField(TextureTransform, transform);
}

Result _3Appearance::setTexture(_3Texture* texture)
{
    setField(Texture, texture);
    return Result::Ok;
}

// Refuses null before the field is touched, so a failed call keeps the earlier object.
Result _3Appearance::setRequiredField(Yx::Token token, Yx::AttrContainer* value)
{
    if (!value)
        return Result::Missing;
    setField(token, value);
    return Result::Ok;
}

uint32_t _3Appearance::getMixMode(double transparency)
{
    // Written so that a value that is not a number gives 0.
    const double limited = transparency > 0 ? std::min(transparency, 1.0) : 0.0;
    // The low byte holds the transparency in steps of 1/255: 0.5 gives 127.5, rounded to 128, and
    // 1 gives 255. The limit above keeps larger values from spilling into the function bits.
    return MixMode::Alpha | static_cast<uint32_t>(std::lround(limited * 255));
}

bool _3Appearance::isIdentical(const _3Appearance* other) const
{
    // Materials and textures are compared by content, but the transform by address, so two equal
    // transforms in separate objects count as different.
    return other && getMixMode() == other->getMixMode() && getZBufMode() == other->getZBufMode() &&
           areIdentical(getMaterial(), other->getMaterial()) && areIdentical(getTexture(), other->getTexture()) &&
           getTextureTransform() == other->getTextureTransform();
}

} // namespace Yx3d
