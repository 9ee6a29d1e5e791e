/*
 * Turns an appearance into GL state: blending, depth and stencil, material and textures.
 * applyAppearance sets each of these for every object, and applyTexture walks the stages, applying
 * the settings of each before bindTextureHandle binds its texture. bindTextureHandle is also the
 * way in for bindTextureStage, and skips work when m_stageHandles and m_state show that the
 * texture is still in place. The methods that go over all stages leave unit 0 active.
 */
#include "Renderer3D/GLRender3D.h"
#include "Renderer3D/GLTextureCache.h"
#include "Renderer3D/GLTextureHandle.h"
#include "Renderer3D/GLTextureManager.h"
#include "Renderer3D/GLTextureSettings.h"
#include "gl/Gl.h"
#include "view3d/material/_3Appearance.h"
#include "view3d/material/_3Texture.h"
#include "view3d/scene/_3Transform.h"

#include <utility>

namespace Yx3d {
namespace {

// Limited by both the driver and the size of m_stageHandles, so any stage below it is a valid
// index there.
unsigned stageCount()
{
    return std::min(GLTextureManager::getTextureUnitCount(), GlState::MaxTextureUnits);
}

GlState::Material toGl(const _3Material& material)
{
    const Vec3f diffuse = material.getDiffuseColor();
    // With lighting on, GL takes a vertex's alpha from the diffuse colour alone, so the opacity
    // goes here and the other colours can carry 0. A transparency of 0.25 gives an alpha of 0.75.
    return {.diffuse = {diffuse, float(1 - material.getTransparency())},
            .ambient = {diffuse * float(material.getAmbientIntensity()), 0},
            .specular = {material.getSpecularColor(), 0},
            .emission = {material.getEmissiveColor(), 0},
            .shininess = float(material.getShininess())};
}

/// None for an opaque material, whose surfaces look as their texture settings say.
std::optional<float> surfaceAlphaOf(const _3Material& material)
{
    const double transparency = material.getTransparency();
    // A transparency of 0.25 gives 0.75, while 0 gives no value at all instead of 1.
    return transparency > 0 ? std::optional(float(1 - transparency)) : std::nullopt;
}

Mat4f textureMatrixOf(const _3Appearance& appearance)
{
    const _3Transform* transform = appearance.getTextureTransform();
    return transform ? transform->getTrafoIn() : Mat4f();
}

} // namespace

// Sets everything again even for the appearance applied last, so changes made to it in the
// meantime take effect.
void GLRender3D::applyAppearance(_3Appearance* appearance)
{
    setBlending(appearance ? appearance->getMixMode() : MixMode::Copy);
    applyDepthStencilState(appearance ? appearance->getZBufMode() : ZBufMode::Less);
    // The material of the surface drawn before is no business of this one.
    const _3Material* material = appearance ? appearance->getMaterial() : nullptr;
    // Without a material the state is replaced as well; otherwise the colours of the object before
    // would stay.
    m_state.setMaterial(material ? toGl(*material) : GlState::Unlit);
    if (_3Texture* texture = appearance ? appearance->getTexture() : nullptr)
        applyTexture(*texture, textureMatrixOf(*appearance), material ? surfaceAlphaOf(*material) : std::nullopt);
    else
        unbindAllTextureStages();
    m_currentAppearance = appearance;
}

void GLRender3D::applyTexture(_3Texture& texture, const Mat4f& matrix, std::optional<float> surfaceAlpha)
{
    for (unsigned stage = 0; stage < stageCount(); ++stage) {
        const auto handle = texture.getTextureHandle(stage);
        if (!handle) {
            m_state.setTexturing(stage, false);
        } else if (const auto settings = dynamicCast<GLTextureSettings>(texture.getTextureSettings(stage))) {
            // The surface's alpha enters once, at stage 0. With two stages and an alpha of 0.75,
            // stage 0 gets 0.75 and stage 1 gets none.
            settings->apply(stage, m_state, stage == 0 ? surfaceAlpha : std::nullopt);
            bindTextureHandle(stage, handle, matrix);
        }
    }
    m_state.setActiveTextureUnit(0);

    // The alpha test is set either way, since the texture before may have left it on. With
    // GL_NOTEQUAL and 1, a pixel of alpha 0.5 passes and one of exactly 1 is dropped.
    const bool discardsOpaquePixels = texture.discardAlphaPixels();
    m_state.set(GlState::AlphaTest, discardsOpaquePixels);
    if (discardsOpaquePixels)
        m_state.setAlphaFunc(GL_NOTEQUAL, 1);
}

void GLRender3D::bindTextureStage(unsigned stage, _3Texture* texture)
{
    bindTextureHandle(stage, texture ? texture->getTextureHandle(0) : nullptr);
}

void GLRender3D::unbindAllTextureStages()
{
    // The textures stay bound and m_stageHandles keeps them; only the fixed-function switches go
    // off.
    for (unsigned stage = 0; stage < stageCount(); ++stage)
        m_state.setTexturing(stage, false);
    m_state.setActiveTextureUnit(0);
    m_state.set(GlState::AlphaTest, false);
}

bool GLRender3D::bindTextureHandle(unsigned stage, iTextureHandle* handle, const Mat4f& matrix)
{
    // Comes before m_stageHandles is indexed, and leaves GL untouched.
    if (stage >= stageCount())
        return false;
    auto* texture = dynamicCast<GLTextureHandle>(handle);
    const unsigned name = texture ? texture->getTextureName(m_textureCache) : 0;
    if (name == 0) {
        // Only the switch goes off. A shader still samples what was bound last.
        m_state.setTexturing(stage, false);
        return false;
    }

    // Both have to match: a handle may have got a new GL texture, or other code may have bound
    // something to the stage, and GL gives out the names of deleted textures again.
    const bool isStillBound = m_stageHandles[stage] == handle && m_state.getBoundTexture(stage) == name;
    if (isStillBound && m_state.isTexturing(stage))
        return true;
    m_state.setTexturing(stage, true);
    // Binding anew is also what makes a context see the changes that another has made to the texture.
    m_state.bindTexture(stage, name);
    m_stageHandles[stage] = handle;
    setTextureMatrix(matrix);
    return true;
}

void GLRender3D::setTextureMatrix(const Mat4f& matrix)
{
    // Stores the new matrix and compares it with the old one in a single step.
    if (std::exchange(m_textureMatrix, matrix) == matrix)
        return;
    glMatrixMode(GL_TEXTURE);
    loadMatrix(matrix);
    // loadMatrix acts on whichever matrix is selected. Without this, the next modelview matrix
    // would end up in the texture matrix.
    glMatrixMode(GL_MODELVIEW);
}

} // namespace Yx3d
