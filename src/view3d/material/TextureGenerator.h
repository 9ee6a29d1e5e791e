#pragma once

#include "points/scan/PhotoData.h"
#include "points/scan/PtReference.h"
#include "view3d/Yx3d.h"

namespace Yx3d {

class _3Texture;

/// Turns the grid of a scan or a photo into a texture, a pixel for each cell and row 0 first. One thread at a time.
class TextureGenerator : public BaseNode {
    KW_CLASS(TextureGenerator, BaseNode)
public:
    explicit TextureGenerator(SmartPtr<Yx::PointSet> points = nullptr) : m_points(std::move(points)) {}

    void setPointSet(SmartPtr<Yx::PointSet> points) { m_points = std::move(points); }
    /// A cell counts only when every selection has a point there. Null is ignored.
    void addSelection(SmartPtr<Yx::SelectionEntry> selection);
    void clearSelections() { m_selections.clear(); }
    Yx::SelectionEntry* getSelection(size_t index) const { return m_selections.at(index); }

    /// Under the lock of the points.
    bool isPointValid(Vec2i cell) const;
    /// The part of `area` that lies in the grid and in all selections.
    Rect restrictArea(Rect area) const;

    /// Cells that do not count are left out when it is drawn. A side of `maxSize` that is 0 sets no limit. With a
    /// colour map, a scan shows its intensities. Null without points, or when they stay locked.
    SmartPtr<_3Texture> createTexture(Vec2i maxSize, const Yx::MapColor* mapColor, unsigned flags) const;

private:
    SmartPtr<Yx::PointSet> m_points;
    std::vector<SmartPtr<Yx::SelectionEntry>> m_selections;
};

/// A photo with its texture and its lens, the latter as it was when this was made. Any thread.
class PhotoDrawhelper : public BaseNode {
    KW_CLASS(PhotoDrawhelper, BaseNode)
public:
    /// Null for null. A photo whose depth comes from a fitted plane (a folder whose first child refers to points and
    /// has the plane as its first child) is projected onto that plane, and its texture keeps to those points.
    static SmartPtr<PhotoDrawhelper> create(Yx::PhotoData* photo);
    explicit PhotoDrawhelper(Yx::PhotoData& photo);

    Yx::PhotoData& getPhoto() const { return *m_photo; }
    /// Zero without a projector.
    SVec2d<double> project(const Vec3d<double>& point) const;
    /// Zero for a pixel that has no place, and without a projector.
    Vec3d<double> unproject(Vec2i pixel) const;
    void setProjector(SmartPtr<Yx::PhotoProjector> projector);

    /// Unchanged without a generator.
    Rect restrictTextureArea(const Rect& area) const { return m_generator ? m_generator->restrictArea(area) : area; }
    /// Null without a generator.
    SmartPtr<_3Texture> createTexture(Vec2i maxSize, unsigned flags) const;

private:
    PhotoDrawhelper(Yx::PhotoData& photo, SmartPtr<TextureGenerator> generator, SmartPtr<Yx::PhotoProjector> projector);

    const SmartPtr<Yx::PhotoData> m_photo;
    const SmartPtr<TextureGenerator> m_generator;
    SmartPtr<Yx::PhotoProjector> m_projector;
};

} // namespace Yx3d
