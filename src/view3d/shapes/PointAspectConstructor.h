#pragma once

#include "model/Shapes.h"
#include "view3d/shapes/AspectConstructor.h"

#include <mutex>

namespace Yx {
class Image;
}

namespace Yx3d {

/// The picture of a point marker, ready to be a texture: its sides are powers of two, its first row is the top one,
/// and what is to be left out has an alpha of 255.
struct MarkerImage {
    SmartPtr<Yx::Image> texels;
    Vec2i size; ///< Of the picture, which lies in the lower left corner.

    /// White is left out.
    static MarkerImage from(const Yx::Image& picture);
    /// Two wedges that meet in a white dot.
    static MarkerImage builtIn();
};

/// The aspect is a transform that follows the point, with a _3Point2d below it. All markers of a model share one
/// picture: "refPoint.bmp" beside the program, or else the built-in one.
class Point2d3dAspectConstructor : public AspectConstructor<Yx::Point3d> {
    KW_CLASS(Point2d3dAspectConstructor, AspectConstructor)
protected:
    void build(Yx::Point3d& point) override;

private:
    struct Sizes {
        Vec2i image, texture;
    };

    SmartPtr<_3Appearance> inqMarkerAppearance(_3Object& marker);
    Sizes sizes() const
    {
        const std::scoped_lock lock(m_mutex);
        return m_sizes;
    }

    // Points are built on any thread, and all share this one constructor.
    mutable std::mutex m_mutex;
    Sizes m_sizes; ///< Zero until the picture has been read.
};

} // namespace Yx3d
