/*
 * Loads the image that a texture node names, and sets it and the texture transform on the parent's
 * `_3Appearance`. Both results are made at the first call and kept, so later parents share them.
 * The texture chooses its function by the material it finds on the appearance, so the Material has
 * to be connected before it. Failures to load are told with the url as the file gives it.
 */
#include "VRML/VRMLTextures.h"

#include "Renderer3D/iTextureManager.h"
#include "VRML/VRMLShapes.h"
#include "model/DataManager.h"
#include "storage/Files.h"
#include "storage/ImageIO.h"
#include "storage/Paths.h"
#include "view3d/material/_3Appearance.h"
#include "view3d/material/_3Material.h"
#include "view3d/material/_3Texture.h"
#include "view3d/scene/_3ModelContext.h"
#include "view3d/scene/_3Models.h"
#include "view3d/scene/_3Transform.h"

namespace Yx3d {

// The two directions are independent bits: no repeat in s with repeat in t gives ClampS alone, and
// repeat in both gives 0.
unsigned VRMLTexture::getWrapFlags() const
{
    const unsigned clampS = valueOf(RepeatS) ? 0u : unsigned(TextureFlag::ClampS);
    const unsigned clampT = valueOf(RepeatT) ? 0u : unsigned(TextureFlag::ClampT);
    return clampS | clampT;
}

namespace {

/// The file that a url names; empty when there is none. The url's text was read as UTF-8, with bytes that are not
/// UTF-8 taken one by one: a url of such bytes alone names the file of those bytes.
std::filesystem::path fileOf(const String& url)
{
    if (const String path = Yx::getShortPathName(url); !path.isEmpty())
        return path.path();
    // A character above 0xFF cannot stand for a single byte, so such a url was real text and has
    // no byte form to try.
    if (url.isEmpty() || std::ranges::any_of(url.view(), [](wchar_t c) { return c > 0xFF; }))
        return {};
    const std::filesystem::path bytes = Yx::resolvePath(std::filesystem::path(url.stringAnsi()));
    // With an error code, `exists` answers false where it would otherwise throw, for example on a
    // directory that may not be searched.
    std::error_code error;
    return std::filesystem::exists(bytes, error) ? bytes.lexically_normal() : std::filesystem::path();
}

} // namespace

// Sets `translatedNode` only at the very end. After a failure it stays null, so the next place of
// use tries the file again and reports again.
Result VRMLImageTexture::loadTexture()
{
    const String url = valueOf(Url);
    if (url.isEmpty())
        return failBecause("it names no file");
    const std::filesystem::path file = fileOf(url);
    const String named = "\"" + url + "\" ";
    // An empty path no longer tells what went wrong, so the url is resolved once more to ask for
    // the reason.
    if (file.empty())
        return failBecause(named + String(Yx::whyNoRegularFile(Yx::resolvePath(url.path()))));
    // A pipe or a device would be read without end, or wait for a writer.
    if (const std::string why = Yx::whyNoRegularFile(file); !why.empty())
        return failBecause(named + String(why));
    // Noted before decoding, so a file that turns out to be no picture is recorded as read too.
    Yx::DataHandler::noteRead(file, Yx::SourceFile::Role::Texture);
    const SmartPtr<Yx::Image> image = Yx::ImageIO::loadImage(file);
    if (!image)
        return failBecause(named + String(Yx::ImageIO::whyNoPicture(file)));
    const auto texture = make<_3Texture>();
    // Without a current model the texture is not registered anywhere, but it still works for this
    // node.
    if (const auto model = _3Models::context())
        model->addTexture(String::fromPath(file), texture, image);
    texture->setImage(image, getWrapFlags());
    translatedNode = texture;
    return Result::Ok;
}

// Loads before it looks at the parent, so an unreadable file is reported even for a texture
// outside an Appearance.
Result VRMLImageTexture::translateAndConnectTo(VRMLNode* parent)
{
    if (!translatedNode && loadTexture() != Result::Ok)
        return Result::TranslationFailed;
    if (!isA<VRMLAppearance>(parent))
        return failBecause(InNoAppearance);
    auto* appearance = dynamicCast<_3Appearance>(parent->get3Node());
    auto* texture = dynamicCast<_3Texture>(translatedNode.get());
    if (!appearance || !texture)
        return Result::Ok;
    if (const _3Material* material = appearance->getMaterial()) {
        // The image shows in its own colours; other users of the Material node keep theirs.
        if (const Vec3f white{1, 1, 1}; material->getDiffuseColor() != white) {
            // Modulation multiplies the image by the material's colour: a diffuse component of 0.5
            // would darken a texel of 200 to 100, while white leaves it at 200. The change is made
            // on a copy because `VRMLMaterial` gives the same `_3Material` to each Appearance that
            // uses it. While the white copy stays set, connecting again makes no further one.
            const auto copy = duplicateOf(*material);
            copy->setDiffuseColor(white);
            appearance->setMaterial(copy);
        }
        texture->setTextureFunction(_3Texture::MODULATE_WITH_MATERIAL);
    } else {
        // There is no material to modulate with, so the image alone gives the colour.
        texture->setTextureFunction(_3Texture::REPLACE_WITH_TEXTURE);
    }
    appearance->setTexture(texture);
    return Result::Ok;
}

// Works in the plane of the texture coordinates: each translation has a z of 0, the scale has a z
// of 1 and the rotation turns about z, so z passes through unchanged. With a center of (0, 0) the
// first and last factors are identities.
Mat4f VRMLTextureTransform::getMatrix() const
{
    const Vec2f center = valueOf(Center);
    const Vec2f scale = valueOf(Scale);
    const Vec2f translation = valueOf(Translation);
    const auto rotation = static_cast<float>(valueOf(Rotation));
    return Mat4f::translation({center.x, center.y, 0}) * Mat4f::scaling({scale.x, scale.y, 1}) *
           Mat4f::rotation({0, 0, 1}, rotation) * Mat4f::translation({translation.x, translation.y, 0}) *
           Mat4f::translation({-center.x, -center.y, 0});
}

Result VRMLTextureTransform::translateAndConnectTo(VRMLNode* parent)
{
    // The fields are read into the matrix only here; later parents get the same transform.
    if (!translatedNode) {
        const auto transform = make<_3Transform>();
        if (_3TransformData* data = transform->getTransformData())
            data->setTrafoIn(getMatrix());
        translatedNode = transform;
    }
    if (!isA<VRMLAppearance>(parent))
        return failBecause(InNoAppearance);
    auto* appearance = dynamicCast<_3Appearance>(parent->get3Node());
    auto* transform = dynamicCast<_3Transform>(translatedNode.get());
    if (!appearance || !transform)
        return Result::Ok;
    // An identity is not set at all, which leaves the appearance without a transform that would
    // change nothing.
    if (!transform->getTrafoOut().isIdentity())
        appearance->setTextureTransform(transform);
    return Result::Ok;
}

} // namespace Yx3d
