#pragma once

#include "view3d/material/TextureSettings.h"

#include <optional>

namespace Yx3d {

class GlState;

/// A texture stage's settings in the terms of OpenGL's texture combiner. Changed on any thread.
class GLTextureSettings : public TextureSettings {
    KW_CLASS(GLTextureSettings, TextureSettings)
public:
    Yx::ExecReturn changedNotify(const Yx::Notification& change) override;

    /// Makes `unit` the active one and programs its combiner. With a `surfaceAlpha`, the alpha is that of the surface
    /// where the settings take it from the primary colour, and the texture's alpha times it where they take it from
    /// the texture alone: so a transparent material shows through, lit or not. Render thread.
    void apply(unsigned unit, GlState& state, std::optional<float> surfaceAlpha = {});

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
