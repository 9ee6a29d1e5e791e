#include "view3d/material/TextureGenerator.h"

#include "geometry/Rects.h"
#include "view3d/material/_3Texture.h"

namespace Yx3d {

void TextureGenerator::addSelection(SmartPtr<Yx::SelectionEntry> selection)
{
    if (selection)
        m_selections.push_back(std::move(selection));
}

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
    const Lock lock(m_points ? m_points->getAccess() : nullptr, Lock::Strategy::TryThenTimeout);
    if (!lock.isLocked() || !m_points->isAvailable() || m_points->size() == 0)
        return nullptr;

    const bool showsIntensities = mapColor && !isA<Yx::PhotoData>(m_points);
    const auto ownColors = m_points->getMapColor();
    const auto colorOf = [&](const Yx::ScanPt& point) {
        const uint8_t grey = showsIntensities ? mapColor->getGrey(point.getIntensity()) : 0;
        const Rgb8 color = showsIntensities ? Rgb8{grey, grey, grey} : ownColors->getColor(point);
        return Rgba8{color.r, color.g, color.b, 0};
    };

    constexpr Rgba8 Discarded{0, 0, 0, 255};
    const Vec2i size(m_points->sizeCols(), m_points->sizeRows());
    Yx::Image image(size.x, size.y, Yx::ImageFormat::Color);
    for (int column = 0; column < size.x; ++column) {
        for (int row = 0; row < size.y; ++row) {
            const bool valid = isPointValid({column, row});
            image.row(row)[column] = valid ? colorOf(m_points->getScanPt(m_points->hitTest({column, row}))) : Discarded;
            if (!valid)
                image.setFormat(Yx::ImageFormat::ColorAlpha);
        }
    }

    const auto limited = [](int side, int most) { return most > 0 ? std::min(side, most) : side; };
    image.resize(limited(size.x, maxSize.x), limited(size.y, maxSize.y));
    const auto texture = make<_3Texture>();
    texture->setImage(&image, flags);
    texture->discardAlphaPixels(image.hasAlpha());
    return texture;
}

SmartPtr<PhotoDrawhelper> PhotoDrawhelper::create(Yx::PhotoData* photo)
{
    return photo ? make<PhotoDrawhelper>(*photo) : nullptr;
}

PhotoDrawhelper::PhotoDrawhelper(Yx::PhotoData& photo)
    : m_photo(&photo), m_generator(make<TextureGenerator>(&photo)), m_projector(photo.createProjector())
{}

SmartPtr<_3Texture> PhotoDrawhelper::createTexture(Vec2i maxSize, unsigned flags) const
{
    return m_generator->createTexture(maxSize, nullptr, flags);
}

} // namespace Yx3d
