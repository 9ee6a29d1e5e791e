#pragma once

#include "view3d/scene/_3Object.h"

#include <array>

namespace Yx3d {

/// Shows a coordinate system being defined: the picked points as yellow dots, and the three axes through the first
/// point, solid on the positive side and dashed on the negative one. Fed on the UI thread, hidden while it changes;
/// drawn on the render thread in the frame of the scene's root.
/// The two kinds of it have their class records directly below _3Object's.
class _3AlignmentVis : public _3Object {
public:
    /// Both are made unit vectors.
    void xAxis(const Vec3d<double>& axis) { m_xAxis = axis.normalized(); }
    void yAxis(const Vec3d<double>& axis) { m_yAxis = axis.normalized(); }
    const Vec3d<double>& getXAxis() const { return m_xAxis; }
    const Vec3d<double>& getYAxis() const { return m_yAxis; }

    size_t getNumPoints() const { return m_numPoints; }
    Vec3d<double>& point(size_t index) { return m_points[index]; }
    const Vec3d<double>& point(size_t index) const { return m_points[index]; }

    int draw3d(Draw3dInfo& info) override;
    bool isTransparent() const override { return true; }

protected:
    explicit _3AlignmentVis(size_t numPoints = 2) : m_numPoints(numPoints) {}

private:
    /// Of the points other than the first, the farthest from it.
    double axisLength() const;

    size_t m_numPoints;
    std::array<Vec3d<double>, 3> m_points{Vec3d<double>(0, 0, 0), Vec3d<double>(1, 0, 0), Vec3d<double>(0, 1, 0)};
    Vec3d<double> m_xAxis{1, 0, 0}, m_yAxis{0, 1, 0};
};

/// For the alignment by two points: the origin and a direction.
class _3TwoPointsAlignmentVis : public _3AlignmentVis {
    KW_CLASS(_3TwoPointsAlignmentVis, _3Object)
public:
    _3TwoPointsAlignmentVis() : _3AlignmentVis(2) {}
};

/// For the alignment by three points: the origin, the first axis and the plane.
class _3ThreePointsAlignmentVis : public _3AlignmentVis {
    KW_CLASS(_3ThreePointsAlignmentVis, _3Object)
public:
    _3ThreePointsAlignmentVis() : _3AlignmentVis(3) {}
};

} // namespace Yx3d
