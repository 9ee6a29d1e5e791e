#pragma once

#include "Renderer3D/iTextureManager.h"
#include "base/Guarded.h"
#include "base/Result.h"
#include "view3d/material/TextureSettings.h"

namespace Yx3d {

/// The texture of an appearance: for each texture unit a handle, and the settings of its stage. Copies share the
/// handles. Handles may be set and read on any thread; the rest is changed under the scene lock.
class _3Texture : public _3AttrContainer {
    KW_CLASS(_3Texture, _3AttrContainer)
public:
    static constexpr unsigned MaxStages = 4;

    enum PREDEFINEDTEXSETTINGS : int { MODULATE_WITH_MATERIAL = 0, REPLACE_WITH_TEXTURE = 1 };

    static constexpr Yx::AttrDefinition<int> DiscardAlpha{1, "discardAlpha"};
    YX_ATTRIBUTES(DiscardAlpha)

    static constexpr Yx::FieldDefinition<TextureSettings> Stages[MaxStages]{
        {0, "texturestage1"}, {1, "texturestage2"}, {2, "texturestage3"}, {3, "texturestage4"}};
    YX_FIELDS(Stages[0], Stages[1], Stages[2], Stages[3])

    void init(CreateType type, const Yx::AttrContainer* source) override;

    /// Null for an empty unit, and for one that the driver does not have.
    SmartPtr<iTextureHandle> getTextureHandle(unsigned unit = 0) const;
    /// Does nothing for a unit that the driver does not have.
    void setTexture(unsigned unit, SmartPtr<iTextureHandle> handle);

    /// Fills unit 0 with a copy of the pixels; `flags` are TextureFlag bits. False, and no change, for a null image
    /// or a file that is no picture.
    bool setImage(const Yx::Image* image, unsigned flags = TextureFlag::None);
    bool setImage(const String& file, unsigned flags = TextureFlag::None);
    /// Replaces unit 0 by a blank texture with the same flags, unless it has that size already.
    void resizeTexture(int width, int height);

    /// Made on first use. Null from stage 4 on.
    SmartPtr<TextureSettings> getTextureSettings(unsigned stage);
    void setRGBFunction(unsigned stage, TextureSettings::OPERATOR op, TextureSettings::OPERAND operand1,
                        TextureSettings::OPERAND operand2);
    void setALPHAFunction(unsigned stage, TextureSettings::OPERATOR op, TextureSettings::OPERAND operand1,
                          TextureSettings::OPERAND operand2);
    /// Sets both functions of stage 0.
    void setTextureFunction(PREDEFINEDTEXSETTINGS function);

    /// Whether pixels with an alpha of exactly 255 are left out.
    bool discardAlphaPixels() const { return get(DiscardAlpha) != 0; }
    void discardAlphaPixels(bool discard) { set(DiscardAlpha, discard); }

    /// The very same handles, and equal settings.
    bool isIdentical(const _3Texture* other) const;

protected:
    /// Missing for null, and for a stage that the driver does not have.
    Result setTextureSettings(unsigned stage, TextureSettings* settings);

private:
    std::array<Guarded<SmartPtr<iTextureHandle>>, MaxStages> m_handles;
};

/// Holds the process's texture manager. Any thread.
class _3TextureManager {
public:
    static SmartPtr<iTextureManager> the();
    /// The next `the` makes a new one.
    static void destroyInstance();
};

} // namespace Yx3d
