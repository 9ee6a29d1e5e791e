/*
 * Builds textures from the cells of a point grid and pairs a photo's texture with its projector.
 * The generator reads the grid under the points' lock, marks the cells that fail a selection
 * through the alpha channel, shrinks the image and hands it to a new texture. The photo helper
 * owns one generator and one projector. When the photo's depth source holds a fitted plane, its
 * factory sets up both from that plane and the points it refers to.
 */
#include "view3d/material/TextureGenerator.h"

#include "geometry/Rects.h"
#include "model/Shapes.h"
#include "view3d/material/_3Texture.h"

namespace Yx3d {

void TextureGenerator::addSelection(SmartPtr<Yx::SelectionEntry> selection)
{
    if (selection)
        m_selections.push_back(std::move(selection));
}

// Without selections only the grid itself decides, since all_of is true for an empty list.
bool TextureGenerator::isPointValid(Vec2i cell) const
{
    const auto hasPoint = [cell](const Yx::PtDataScan* scan) { return scan->hitTest(cell) != Yx::PtDataScan::NoPoint; };
    return m_points && hasPoint(m_points) && std::ranges::all_of(m_selections, hasPoint);
}

Rect TextureGenerator::restrictArea(Rect area) const
{
    for (const auto& selection : m_selections)
        area = Yx::intersectionOf(area, selection->getRect());
    return m_points ? Yx::intersectionOf(area, m_points->getRect()) : area;
}

SmartPtr<_3Texture> TextureGenerator::createTexture(Vec2i maxSize, const Yx::MapColor* mapColor, unsigned flags) const
{
    using Lock = Yx::PtDataAccessLock;
    // Held until the method returns, because the loop below reads the grid cell by cell.
    const Lock lock(m_points ? m_points->getAccess() : nullptr, Lock::Strategy::TryThenTimeout);
    // The lock is tested first; the other two tests read the points and rely on it.
    if (!lock.isLocked() || !m_points->isAvailable() || m_points->size() == 0)
        return nullptr;

    // A photo keeps its own colours even when a colour map is given.
    const bool showsIntensities = mapColor && !isA<Yx::PhotoData>(m_points);
    const auto ownColors = m_points->getMapColor();
    const auto colorOf = [&](const Yx::ScanPt& point) {
        const uint8_t grey = showsIntensities ? mapColor->getGrey(point.getIntensity()) : 0;
        const Rgb8 color = showsIntensities ? Rgb8{grey, grey, grey} : ownColors->getColor(point);
        return Rgba8{color.r, color.g, color.b, 0};
    };

    // Alpha runs opposite to the usual sense here: 0 is a cell to draw, 255 one to leave out. This
    // matches the test that discardAlphaPixels turns on in the texture.
    constexpr Rgba8 Discarded{0, 0, 0, 255};
    const Vec2i size(m_points->sizeCols(), m_points->sizeRows());
    Yx::Image image(size.x, size.y, Yx::ImageFormat::Color);
    for (int column = 0; column < size.x; ++column) {
        for (int row = 0; row < size.y; ++row) {
            const bool valid = isPointValid({column, row});
            // The index from hitTest is used only after the cell proved valid, so it is not
            // NoPoint.
            image.row(row)[column] = valid ? colorOf(m_points->getScanPt(m_points->hitTest({column, row}))) : Discarded;
            // The first cell left out switches the format. A grid without gaps stays in Color, and
            // hasAlpha then decides below whether the texture discards pixels.
            if (!valid)
                image.setFormat(Yx::ImageFormat::ColorAlpha);
        }
    }

    // Each side is limited on its own and is not enlarged: 4000 by 1000 with a limit of 2048 by
    // 2048 becomes 2048 by 1000, so the proportions can change.
    const auto limited = [](int side, int most) { return most > 0 ? std::min(side, most) : side; };
    image.resize(limited(size.x, maxSize.x), limited(size.y, maxSize.y));
    const auto texture = make<_3Texture>();
    texture->setImage(&image, flags);
    texture->discardAlphaPixels(image.hasAlpha());
    return texture;
}

namespace {

/// The plane of a depth source that is a folder whose first child refers to points and holds the plane first.
SmartPtr<Yx::Plane> depthPlaneOf(const Yx::Object* source)
{
    // Each level is checked before its first child is taken, as front() on an empty list is
    // undefined.
    if (!isA<Yx::Transform>(source) || source->getChildren().empty())
        return nullptr;
    const auto reference = dynamicCast<Yx::PtReference>(source->getChildren().front());
    if (!reference || reference->getChildren().empty())
        return nullptr;
    return dynamicCast<Yx::Plane>(reference->getChildren().front());
}

} // namespace

SmartPtr<PhotoDrawhelper> PhotoDrawhelper::create(Yx::PhotoData* photo)
{
    if (!photo)
        return nullptr;
    Yx::PhotoCamera* camera = photo->getPhotoCamera();
    const auto source = camera ? camera->getDepthSource() : nullptr;
    if (const auto plane = depthPlaneOf(source)) {
        // The plane is set on a duplicate, so that the photo's own camera keeps its depth source.
        const auto copy = Yx::duplicateOf(*camera);
        copy->setInternalDepthSource(plane);
        const auto projector = make<Yx::PhotoProjector>(*copy, photo->getImage().getSize());
        const auto generator = make<TextureGenerator>(photo);
        // The cast cannot give null here: depthPlaneOf found the plane through this same child.
        const auto reference = dynamicCast<Yx::PtReference>(source->getChildren().front());
        generator->addSelection(reference->getSelectionData());
        // Uses new directly because this constructor is private.
        return SmartPtr<PhotoDrawhelper>(new PhotoDrawhelper(*photo, generator, projector));
    }
    return make<PhotoDrawhelper>(*photo);
}

// For a photo without a fitted plane: no selection, and the projector that the photo itself makes.
PhotoDrawhelper::PhotoDrawhelper(Yx::PhotoData& photo)
    : m_photo(&photo), m_generator(make<TextureGenerator>(&photo)), m_projector(photo.createProjector())
{}

PhotoDrawhelper::PhotoDrawhelper(Yx::PhotoData& photo, SmartPtr<TextureGenerator> generator,
                                 SmartPtr<Yx::PhotoProjector> projector)
    : m_photo(&photo), m_generator(std::move(generator)), m_projector(std::move(projector))
{}

SVec2d<double> PhotoDrawhelper::project(const Vec3d<double>& point) const
{
    return m_projector ? m_projector->project(point) : SVec2d<double>();
}

Vec3d<double> PhotoDrawhelper::unproject(Vec2i pixel) const
{
    return m_projector ? m_projector->unproject(SVec2d<double>(pixel)) : Vec3d<double>();
}

void PhotoDrawhelper::setProjector(SmartPtr<Yx::PhotoProjector> projector)
{
    m_projector = std::move(projector);
}

SmartPtr<_3Texture> PhotoDrawhelper::createTexture(Vec2i maxSize, unsigned flags) const
{
    // No colour map is passed, so the pixels have the photo's own colours.
    return m_generator ? m_generator->createTexture(maxSize, nullptr, flags) : nullptr;
}

} // namespace Yx3d
