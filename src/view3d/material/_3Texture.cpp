/*
 * Manages the texture handles and stage settings of one texture, and the texture manager that the
 * whole process shares. Images become handles through that manager and go into unit 0. Storing a
 * handle first makes sure that the settings of its stage exist, so that render threads need only
 * read. The stage functions go through the same settings, which are made on demand.
 */
#include "view3d/material/_3Texture.h"

#include "Renderer3D/GLTextureManager.h"
#include "storage/ImageIO.h"
#include "view3d/material/Comparison.h"
#include "view3d/scene/SharedResource.h"

namespace Yx3d {
namespace {

// Both limits count: a driver with 2 units allows 0 and 1, and one with 32 still only 0 to 3, the
// size of m_handles.
bool driverHasUnit(unsigned unit)
{
    return unit < std::min(GLTextureManager::getTextureUnitCount(), _3Texture::MaxStages);
}

SharedResource<iTextureManager>& textureManager()
{
    // Constructed on the first call, which the language makes safe when several threads arrive at
    // once.
    static SharedResource<iTextureManager> instance;
    return instance;
}

} // namespace

SmartPtr<iTextureManager> _3TextureManager::the()
{
    return textureManager().getOrMake([] { return make<GLTextureManager>(); });
}

// Drops only the shared reference; a caller that still holds the manager keeps it alive.
void _3TextureManager::destroyInstance()
{
    textureManager().set(nullptr);
}

void _3Texture::init(CreateType type, const Yx::AttrContainer* source)
{
    Base::init(type, source);
    if (const auto* original = dynamicCast<_3Texture>(source)) {
        // Shares the handles and copies no pixels. They are loaded one at a time, so a change to
        // the source meanwhile may show in some units only.
        for (unsigned unit = 0; unit < MaxStages; ++unit)
            m_handles[unit] = original->getTextureHandle(unit);
    }
}

SmartPtr<iTextureHandle> _3Texture::getTextureHandle(unsigned unit) const
{
    return unit < MaxStages ? m_handles[unit].load() : nullptr;
}

void _3Texture::setTexture(unsigned unit, SmartPtr<iTextureHandle> handle)
{
    if (!driverHasUnit(unit))
        return;
    // Render threads ask for the settings of every unit that has a handle. They must find them, not make them.
    if (handle)
        getTextureSettings(unit);
    // Comes last, after the settings are there, since the handle is what leads render threads to
    // them. A null handle empties the unit and makes no settings.
    m_handles[unit] = std::move(handle);
}

bool _3Texture::setImage(const Yx::Image* image, unsigned flags)
{
    if (!image)
        return false;
    setTexture(0, _3TextureManager::the()->createTextureHandle(*image, flags));
    return true;
}

bool _3Texture::setImage(const String& file, unsigned flags)
{
    // The loaded image is a temporary that lives until the end of this statement, long enough for
    // the call to use it. A null result is turned away by the other overload.
    return setImage(Yx::ImageIO::loadImage(file.path()).get(), flags);
}

void _3Texture::resizeTexture(int width, int height)
{
    const Vec2i size{width, height};
    // An empty unit stays empty, since there are no flags to take over. The old pixels are not
    // carried across.
    if (const auto handle = getTextureHandle(0); handle && handle->getLevelSize() != size)
        setTexture(0, _3TextureManager::the()->createBlankTextureHandle(size, handle->getFlags()));
}

SmartPtr<TextureSettings> _3Texture::getTextureSettings(unsigned stage)
{
    if (stage >= MaxStages)
        return nullptr;
    SmartPtr<TextureSettings> settings = field(Stages[stage]);
    if (!settings) {
        settings = _3TextureManager::the()->createTextureSettings();
        setTextureSettings(stage, settings);
    }
    return settings;
}

Result _3Texture::setTextureSettings(unsigned stage, TextureSettings* settings)
{
    if (!settings || !driverHasUnit(stage))
        return Result::Missing;
    setField(Stages[stage], settings);
    return Result::Ok;
}

void _3Texture::setRGBFunction(unsigned stage, TextureSettings::OPERATOR op, TextureSettings::OPERAND operand1,
                               TextureSettings::OPERAND operand2)
{
    if (const auto settings = getTextureSettings(stage))
        settings->setRGBFunction(op, operand1, operand2);
}

void _3Texture::setALPHAFunction(unsigned stage, TextureSettings::OPERATOR op, TextureSettings::OPERAND operand1,
                                 TextureSettings::OPERAND operand2)
{
    if (const auto settings = getTextureSettings(stage))
        settings->setALPHAFunction(op, operand1, operand2);
}

// Any other value of the enumeration's type leaves stage 0 as it was.
void _3Texture::setTextureFunction(PREDEFINEDTEXSETTINGS function)
{
    using enum TextureSettings::OPERATOR;
    using enum TextureSettings::OPERAND;
    if (function == MODULATE_WITH_MATERIAL) {
        setRGBFunction(0, MODULATE, PRIMARY_COLOR, TEXTURE_COLOR);
        // Both operands are the material's alpha, so the texture's alpha has no part in the
        // result.
        setALPHAFunction(0, REPLACE, PRIMARY_ALPHA, PRIMARY_ALPHA);
    } else if (function == REPLACE_WITH_TEXTURE) {
        setRGBFunction(0, REPLACE, TEXTURE_COLOR, PRIMARY_COLOR);
        setALPHAFunction(0, REPLACE, TEXTURE_ALPHA, PRIMARY_ALPHA);
    }
}

bool _3Texture::isIdentical(const _3Texture* other) const
{
    if (!other)
        return false;
    for (unsigned stage = 0; stage < MaxStages; ++stage) {
        // Handles are compared by address, so the same picture loaded twice gives two different
        // textures. Settings are compared by content, and a stage without settings equals only
        // another without them.
        if (getTextureHandle(stage).get() != other->getTextureHandle(stage).get() ||
            !areIdentical(field(Stages[stage]), other->field(Stages[stage])))
            return false;
    }
    return discardAlphaPixels() == other->discardAlphaPixels();
}

} // namespace Yx3d
