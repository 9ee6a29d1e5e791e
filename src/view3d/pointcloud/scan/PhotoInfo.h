#pragma once

#include "base/BaseNode.h"
#include "view3d/pointcloud/scan/PhotoSubdivision.h"

#include <array>
#include <memory>
#include <optional>

namespace Yx {
class PhotoData;
}

namespace Yx3d {

class _3Appearance;
class Draw3dInfo;
class iRender3D;

/// Draws a photo as a textured surface in its scan's frame. All views and nodes share one texture for a photo, which
/// goes with the last of them. Render thread; it may be destroyed on any.
class PhotoInfo {
public:
    static Vec2i getDefaultTextureSize();
    /// False when the view culls back faces and looks at the photo from behind.
    static bool isFacing(const Draw3dInfo& info);
    /// The texture that the views show of a photo; null while none does. Any thread.
    static SmartPtr<_3Appearance> findPhotoAppearance(const Yx::PhotoData& photo);

    /// For the lens as it is now. `cells` is the part of the photo to show.
    PhotoInfo(Yx::PhotoData& photo, const Rect& cells);
    ~PhotoInfo();

    /// Follows a change of the lens or of the part, and keeps the texture.
    void buildPhotoInfo(const Rect& cells);
    /// False when there is no texture to be had now. It never waits for another view that is making one.
    bool allocPhotoAppearance();

    /// Needs the texture. Draws at least the cells of `part`, and returns how many more frames would sharpen them.
    int drawFront(Draw3dInfo& info, const std::optional<Rect>& part);
    void drawBack(Draw3dInfo& info) const;
    /// After the scan's objects: moves the depth of a front that was drawn with an offset to that offset.
    void photoDrawDone(Draw3dInfo& info);

private:
    struct SharedAppearance;
    struct Dictionary;
    struct Corner {
        Vec2i pixel;
        Vec3d<double> point;
    };
    using Quad = std::array<Corner, 4>;

    Quad cornersOf(const Rect& cells) const;
    void emit(const Corner& corner) const;
    void drawQuad(const Quad& quad) const;
    void drawTiles(int level, const Rect& part) const;
    bool maskWhatLiesBefore(iRender3D& renderer, const Quad& quad) const;

    SmartPtr<PhotoDrawhelper> m_helper;
    std::optional<PhotoSubdivision> m_subdivision;
    int m_startLevel = 0;
    std::shared_ptr<SharedAppearance> m_photoAppearance;
    std::optional<Quad> m_offsetQuad; ///< From `drawFront` to `photoDrawDone`.
};

} // namespace Yx3d
