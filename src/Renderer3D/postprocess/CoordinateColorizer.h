#pragma once

#include "base/String.h"
#include "geometry/Box.h"
#include "model/Observer.h"
#include "view3d/Yx3d.h"

#include <mutex>

namespace Yx3d {

class _3Object;
class iRenderedView;

enum class Colormap { Rainbow = 0, ColdHot = 1, Linear = 2 };

/// How coordinates become colours: the frame they are measured in, their ranges, and the map.
struct ColorCoding {
    static constexpr const char* DefaultName = "_DEFAULT_COLORCODING";
    static constexpr const char* CustomName = "_CUSTOM_COLORCODING";

    /// The values at the two ends of the colour map.
    struct Range {
        double min, max;
    };

    Range x{-10, 10}, y{-10, 10}, z{-10, 10}, distance{0, 10};
    Colormap colormap = Colormap::Rainbow;
    bool isDiscreteColors = false;
    int discreteInterval = 10; ///< The number of bands.
    Vec3f referencePoint;
    Mat4f referencePose;         ///< Its rows are the axes to measure along.
    bool isFromCamera = true;    ///< Distances count from the camera, not from `referencePoint`.
    bool hasClippingBox = false; ///< The frame was taken from a clipping box.
    String name;                 ///< DefaultName, CustomName, the reference object's, or empty.
    bool isBlendPointColors = true;

    /// Everything but the colour map.
    void resetToDefaults() { *this = {.colormap = colormap}; }
    /// Sets the ranges to those of such a box around the reference point.
    void setBoundingBox(const Yx::BoundingBoxTemplate<double>& box);
};

/// A view's colour coding, whose frame can follow a clipping box. Edited on any thread, read on the render thread.
class CoordinateColorizer : public Yx::Observer {
    KW_CLASS(CoordinateColorizer, Yx::Observer)
public:
    CoordinateColorizer();
    ~CoordinateColorizer() override;

    ColorCoding getCoding() const;
    /// Calls `change(ColorCoding&)`; no frame sees half of what it does.
    template <class Change>
    void edit(Change&& change)
    {
        const std::scoped_lock lock(m_mutex);
        change(m_coding);
    }

    /// Centres the frame on the view's points and, `withRanges`, fits the ranges to them. An empty scene gives the
    /// defaults.
    void initDefaultFromScene(iRenderedView& view, bool withRanges);

    /// Measures in the box's own frame, from face to face, wherever it moves. `box` is its node in a view.
    void attachClippingBox(_3Object* box);
    /// The frame stays as it is.
    void detachClippingBox();
    void updateFromClippingBox();

    Yx::ExecReturn changedNotify(const Yx::Notification& change) override;

private:
    SmartPtr<_3Object> getClippingBox() const;

    mutable std::mutex m_mutex;
    ColorCoding m_coding;
    SmartPtr<_3Object> m_clippingBox;
};

} // namespace Yx3d
