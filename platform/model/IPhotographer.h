#pragma once

#include "base/Result.h"
#include "geometry/Box.h"
#include "model/Object.h"

namespace Yx {

class OverviewMapImage;

/// Takes the pictures of an overview map: `init`, any number of pictures, `destroy`. UI thread, without any lock.
/// What goes wrong is appended to `log`.
class IPhotographer : public BaseNode {
    KW_CLASS(IPhotographer, BaseNode)
public:
    /// The side from which the camera looks.
    enum class OrthogonalViewPoint { Top = 0, Bottom = 1, Front = 2, Back = 3, Left = 4, Right = 5 };

    struct Settings {
        Vec2i viewSize; ///< Of every picture, with its margin.
        Vec3f backgroundColor{};
        bool renderBlocker = false; ///< Nothing is drawn between two pictures.
        bool useClearView = false;
        bool showModels = false;  ///< In place of the scans.
        bool showLayouts = false; ///< In place of the scans and the models.
        bool layoutMipmaps = false;
        bool useGapFilling = false; ///< Has no effect with clear view.
    };

    struct Shot {
        Vec2i size;
        Box box;                  ///< Fills the picture and its margin. What lies before or behind it is cut off.
        bool boxIsGlobal = false; ///< Or else in the scene's coordinates.
        unsigned long loadTimeout = 60'000; ///< Milliseconds; then the picture is taken with the points at hand.
        bool pointsOnly = false;
        Vec2i outerSize{}; ///< With a margin that is cut off again, so that effects do not stop short of the edges.
    };

    /// Gets ready for pictures of the scans at and below `object`.
    virtual Result init(const SmartPtr<Object>& object, const Settings& settings) = 0;
    virtual void destroy() = 0;
    virtual void setCameraOrthoView(OrthogonalViewPoint viewPoint) = 0;
    /// Result::Missing when there is nothing in the box; Result::EmptyPictureInstead and Result::NoPicture for
    /// failures.
    virtual Result grabImage(SmartPtr<OverviewMapImage>& image, String& log, const Shot& shot) = 0;
    virtual Result createEmptyImage(SmartPtr<OverviewMapImage>& image, String& log, Vec2i size, const Box& box) = 0;
};

} // namespace Yx
