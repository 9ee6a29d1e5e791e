#include "Renderer3D/GLTextureSettings.h"

#include "Renderer3D/GlState.h"
#include "Renderer3D/YXGLExtensionManager.h"
#include "gl/Gl.h"

namespace Yx3d {

namespace {

// By OPERATOR.
constexpr std::array Functions{GL_REPLACE, GL_MODULATE, GL_ADD, GL_ADD_SIGNED, GL_SUBTRACT, GL_DOT3_RGB, GL_DOT3_RGBA};

// An OPERAND counts through the four operands of each source.
constexpr std::array Sources{GL_TEXTURE, GL_PRIMARY_COLOR, GL_PREVIOUS};
constexpr std::array Operands{GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};

/// 0 stands for an argument that never had a known value.
void setEnvironment(GLenum parameter, int value)
{
    const bool isDot3 = value == GL_DOT3_RGB || value == GL_DOT3_RGBA;
    if (value != 0 && (!isDot3 || YXGLExtensionManager::the().textureEnvDot3))
        glTexEnvi(GL_TEXTURE_ENV, parameter, value);
}

} // namespace

void GLTextureSettings::Combiner::translate(const Function& setting)
{
    const auto translateOperand = [](size_t value, Argument& argument) {
        if (value < Sources.size() * Operands.size())
            argument = {Sources[value / Operands.size()], Operands[value % Operands.size()]};
    };
    function = size_t(setting.op) < Functions.size() ? Functions[setting.op] : GL_REPLACE;
    translateOperand(setting.operand1, arguments[0]);
    translateOperand(setting.operand2, arguments[1]);
}

GLTextureSettings::Translation GLTextureSettings::translate()
{
    const Function rgb = getRGBFunction();
    const Function alpha = getALPHAFunction();

    const std::scoped_lock lock(m_translationLock);
    m_translation.rgb.translate(rgb);
    m_translation.alpha.translate(alpha);
    return m_translation;
}

Yx::ExecReturn GLTextureSettings::changedNotify(const Yx::Notification& change)
{
    translate();
    return Base::changedNotify(change);
}

void GLTextureSettings::apply(unsigned unit, GlState& state, std::optional<float> surfaceAlpha)
{
    const auto& extensions = YXGLExtensionManager::the();
    if (extensions.multitexture)
        state.setActiveTextureUnit(unit);
    if (!extensions.textureEnvCombine)
        return;

    // Values that were copied or read from a file have come without a notification.
    auto [rgb, alpha] = translate();
    if (surfaceAlpha) {
        // Without lighting the primary colour knows nothing of the material, so its alpha comes as a constant.
        for (auto& argument : alpha.arguments) {
            if (argument.source == GL_PRIMARY_COLOR)
                argument.source = GL_CONSTANT;
        }
        if (alpha.function == GL_REPLACE && alpha.arguments[0].source == GL_TEXTURE) {
            alpha.function = GL_MODULATE;
            alpha.arguments[1] = {GL_CONSTANT, GL_SRC_ALPHA};
        }
        const std::array<float, 4> constant{0, 0, 0, *surfaceAlpha};
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, constant.data());
    }
    setEnvironment(GL_TEXTURE_ENV_MODE, GL_COMBINE);
    setEnvironment(GL_SOURCE0_RGB, rgb.arguments[0].source);
    setEnvironment(GL_OPERAND0_RGB, rgb.arguments[0].operand);
    setEnvironment(GL_SOURCE1_RGB, rgb.arguments[1].source);
    setEnvironment(GL_OPERAND1_RGB, rgb.arguments[1].operand);
    setEnvironment(GL_COMBINE_RGB, rgb.function);
    setEnvironment(GL_SOURCE0_ALPHA, alpha.arguments[0].source);
    setEnvironment(GL_OPERAND0_ALPHA, alpha.arguments[0].operand);
    setEnvironment(GL_SOURCE1_ALPHA, alpha.arguments[1].source);
    // Whatever the settings say: stored textures rely on it.
    setEnvironment(GL_OPERAND1_ALPHA, GL_SRC_ALPHA);
    setEnvironment(GL_COMBINE_ALPHA, alpha.function);
}

} // namespace Yx3d
