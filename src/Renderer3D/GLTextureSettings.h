#pragma once

#include "view3d/material/TextureSettings.h"

namespace Yx3d {

class GlState;

/// A texture stage's settings in the terms of OpenGL's texture combiner. Changed on any thread.
class GLTextureSettings : public TextureSettings {
    KW_CLASS(GLTextureSettings, TextureSettings)
public:
    Yx::ExecReturn changedNotify(const Yx::Notification& change) override;

    /// Makes `unit` the active one and programs its combiner. With `keepPrimaryAlpha`, an alpha that the settings
    /// take from the texture alone is multiplied by that of the lit surface, so that a transparent material shows
    /// through. Render thread.
    void apply(unsigned unit, GlState& state, bool keepPrimaryAlpha = false);

private:
    /// How either the colour or the alpha is combined.
    struct Combiner {
        struct Argument {
            int source = 0, operand = 0;
        };
        int function = 0;
        std::array<Argument, 2> arguments;

        /// An unknown operand leaves its argument as it was.
        void translate(const Function& setting);
    };
    struct Translation {
        Combiner rgb, alpha;
    };

    Translation translate();

    SpinLock m_translationLock;
    Translation m_translation;
};

} // namespace Yx3d
