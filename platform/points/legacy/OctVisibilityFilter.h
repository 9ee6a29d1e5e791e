#pragma once

#include "base/BaseNode.h"
#include "geometry/Box.h"
#include "geometry/ViewFrustum.h"

#include <optional>
#include <vector>

namespace Yx {

class Object;

enum class BoxVisibility { Visible = 0, Hidden = 1, Partial = 2 };

/// Decides which cells of an octree are worth drawing. A filter is stated in a frame of its own, and the cells are
/// brought into it. It may call a hidden cell partly visible, never the reverse. Used by one thread at a time.
class OctVisibilityFilter : public BaseNode {
public:
    using Corners = std::array<Vec3d<double>, 8>;

    /// From the filter's frame to the frame of the cells that will be asked about.
    void setTrafoToLocal(const Mat4d<double>& toLocal) { m_fromLocal = toLocal.inverted(); }
    void clearTrafoToLocal() { m_fromLocal.reset(); }

    BoxVisibility getBoxVisibility(const BoundingBoxTemplate<double>& cell) const;

    /// The verdict on the convex hull of eight points in the filter's frame.
    virtual BoxVisibility classify(const Corners& corners) const = 0;

private:
    std::optional<Mat4d<double>> m_fromLocal;
};

/// Shows what all of its filters show. They share the group's frame.
class OctGroupVisibilityFilter : public OctVisibilityFilter {
public:
    /// Null is ignored.
    void addFilter(SmartPtr<OctVisibilityFilter> filter);
    void removeAllFilters() { m_filters.clear(); }
    size_t getNumFilters() const { return m_filters.size(); }

    BoxVisibility classify(const Corners& corners) const override;

private:
    std::vector<SmartPtr<OctVisibilityFilter>> m_filters;
};

class OctFrustumVisibilityFilter : public OctVisibilityFilter {
public:
    explicit OctFrustumVisibilityFilter(const ViewFrustum& frustum) : m_frustum(frustum) {}

    BoxVisibility classify(const Corners& corners) const override;

private:
    ViewFrustum m_frustum;
};

struct OrientedClippingBox {
    Mat4d<double> matrix;    ///< Maps the cube from -1 to 1 onto the box.
    bool keepsInside = true; ///< Otherwise the box cuts its inside away.

    bool operator==(const OrientedClippingBox&) const = default;
};

/// The last box that contains a point decides on it. A point in no box is hidden when the first keeps its inside.
class OctMultipleOrientedClippingBoxVisFilter : public OctVisibilityFilter {
public:
    void addClippingBox(const OrientedClippingBox& box);

    BoxVisibility classify(const Corners& corners) const override;

private:
    struct Volume {
        std::array<Vec4d<double>, 6> planes;
        BoxVisibility inside;
    };

    std::vector<Volume> m_boxes;
};

/// The enabled clipping boxes at and below `top`, in global coordinates. Null without any, or with clipping off.
SmartPtr<OctMultipleOrientedClippingBoxVisFilter> createMultipleOrientedClippingBoxVisFilter(Object* top,
                                                                                             bool clippingOn);

} // namespace Yx
