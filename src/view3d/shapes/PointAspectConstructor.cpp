/*
 * Marks points with a textured quad below a transform that follows the point. The picture is
 * loaded or drawn in code, padded to a texture and wrapped in an appearance, which the model
 * context keeps for later markers, while the constructor keeps the sizes. So build asks for the
 * appearance first and reads the sizes after it.
 */
#include "view3d/shapes/PointAspectConstructor.h"

#include "storage/ImageIO.h"
#include "view3d/material/_3Texture.h"
#include "view3d/scene/MeshArrays.h"
#include "view3d/scene/ShapeParts.h"
#include "view3d/scene/_3Models.h"
#include "view3d/scene/_3Transform.h"
#include "view3d/shapes/_3Point2d.h"

#include <bit>

namespace Yx3d {
namespace {

/// No constructor has this name, but the class records have always listed it.
class Point3d3dAspectConstructor : public BaseNode {
    KW_CLASS(Point3d3dAspectConstructor, BaseNode)
};

// The reverse of the usual opacity: 0 is drawn and 255 is dropped, which goes together with
// discardAlphaPixels on the texture.
constexpr unsigned char Shown = 0, LeftOut = 255;

MarkerImage loadMarkerImage()
{
    std::error_code error;
    // The link leads to the running executable, so the working directory does not matter. If it
    // cannot be read, the error code is set instead of an exception thrown, and the built-in
    // picture is used.
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    const auto picture = error ? nullptr : Yx::ImageIO::loadImage(program.parent_path() / "refPoint.bmp");
    return picture ? MarkerImage::from(*picture) : MarkerImage::builtIn();
}

SmartPtr<_3Geometry> makeQuad(Vec2f size)
{
    MeshArrays quad;
    quad.vertices = {{0, size.y, 0}, {0, 0, 0}, {size.x, 0, 0}, {size.x, size.y, 0}};
    quad.indices = {0, 1, 2, 0, 2, 3};
    auto geometry = quad.toGeometry();
    // The second coordinate runs downwards, because the first texel row is the top one: the quad's
    // upper left corner gets (0, 0).
    geometry->setTexCoordBuffer(_3BufferItem::from(std::array<Vec2f, 4>{{{0, 0}, {0, 1}, {1, 1}, {1, 0}}}), 0);
    return geometry;
}

} // namespace

MarkerImage MarkerImage::from(const Yx::Image& picture)
{
    const Vec2i size = picture.getSize();
    // A picture of 20 by 15 gets 32 by 16 texels; a side that is already a power of two stays as
    // it is.
    const auto texels = make<Yx::Image>(int(std::bit_ceil(unsigned(size.x))), int(std::bit_ceil(unsigned(size.y))));
    texels->fill({255, 255, 255, LeftOut});
    for (int fromBottom = 0; fromBottom < size.y; ++fromBottom) {
        // Picture rows count from the bottom, texel rows from the top. With 15 rows in 16, row 0
        // goes to texel row 15 and row 14 to texel row 1, so the padding is above.
        const auto target = texels->row(texels->getHeight() - 1 - fromBottom);
        std::ranges::transform(picture.row(fromBottom), target.begin(), [](Rgba8 pixel) {
            pixel.a = pixel.r == 255 && pixel.g == 255 && pixel.b == 255 ? LeftOut : Shown;
            return pixel;
        });
    }
    return {texels, size};
}

MarkerImage MarkerImage::builtIn()
{
    constexpr int Side = 15, Centre = Side / 2;
    constexpr Rgba8 Dot{255, 255, 255, Shown}, Wedge{128, 128, 64, Shown};

    const auto texels = make<Yx::Image>(Side + 1, Side + 1);
    texels->fill({0, 0, 0, LeftOut});
    for (int y = 0; y < Side; ++y) {
        for (int x = 0; x < Side; ++x) {
            // Row 4 is 3 away from the centre, so x from 0 to 3 and from 11 to 14 is filled. The
            // centre itself fails the test and gets the dot below.
            if (std::abs(y - Centre) < std::abs(x - Centre))
                texels->row(y)[x] = Wedge;
        }
    }
    texels->row(Centre)[Centre] = Dot;
    return {texels, {Side, Side}};
}

SmartPtr<_3Appearance> Point2d3dAspectConstructor::inqMarkerAppearance(_3Object& marker)
{
    const auto context = _3Models::context();
    // An appearance alone is not enough: with sizes still zero, build would make a quad without
    // area.
    if (auto shared = context ? context->pointAppearance.get() : nullptr; shared && sizes().image != Vec2i())
        return shared;

    const MarkerImage image = loadMarkerImage();
    {
        const std::scoped_lock lock(m_mutex);
        m_sizes = {image.size, image.texels->getSize()};
    }

    const auto texture = make<_3Texture>();
    texture->setImage(image.texels, TextureFlag::NoMipmaps | TextureFlag::Nearest);
    texture->discardAlphaPixels(true);
    auto appearance = make<_3Appearance>();
    appearance->setTexture(texture);
    if (context) {
        context->pointAppearance.set(appearance);
        context->pointSelectedAppearance.set(marker.setSelectionAppearance(appearance));
    }
    return appearance;
}

void Point2d3dAspectConstructor::build(Yx::Point3d& point)
{
    const auto marker = make<_3Point2d>();
    marker->setName(point.getName());
    const auto appearance = inqMarkerAppearance(*marker);
    const auto [imageSize, textureSize] = sizes();
    // The quad spans the whole texture, padding included, but the centre is that of the picture:
    // 16 by 16 and (7, 7) for a picture of 15 by 15.
    marker->setData(makeGeoContainer(nullptr, makeQuad(Vec2f(textureSize)), appearance));
    marker->setCenter(imageSize / 2, imageSize.x, imageSize.y);

    const auto transform = make<_3Transform>();
    transform->setTrafoOut(Mat4f::translation(Vec3f(point.get(Yx::Point3d::Position))));
    point.attr(Yx::Point3d::Position).addObserver(transform->getTransformData());
    transform->addChild(marker);
    adoptAsAspect(point, *transform);
}

} // namespace Yx3d
