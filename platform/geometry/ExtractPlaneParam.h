#pragma once

#include "base/Vec.h"

#include <vector>

namespace Yx {

/// Hands out points one by one, each with the colour that the list was given.
class ScanPtListIterator {
public:
    ScanPtListIterator(std::vector<Vec3f> points, Vec4f color) : m_points(std::move(points)), m_color(color) {}

    bool atEnd() const { return m_next >= m_points.size(); }
    const Vec3f& next() { return m_points[m_next++]; }
    void rewind() { m_next = 0; }
    size_t size() const { return m_points.size(); }
    Vec4f getColor() const { return m_color; }

private:
    std::vector<Vec3f> m_points;
    Vec4f m_color;
    size_t m_next = 0;
};

/// The plane through a set of points that is closest to them in the least-squares sense: it passes through their
/// centroid, and its normal is the direction in which they spread least.
class ExtractPlaneParam {
public:
    enum Outcome : int { Fitted = 0, TooFewPoints = 1, Collinear = 2 };

    void setPtIterator(ScanPtListIterator* points) { m_points = points; }
    /// Fits the points of the iterator. `method` is kept for callers; there is one way to fit. Fails with fewer than
    /// three points, or when they lie on one line; the plane is then unchanged.
    Outcome calcPlaneParam(int method);

    /// Unit length. (0, 0, 1) before the first fit.
    const Vec3d<double>& getNormal() const { return m_normal; }
    const Vec3d<double>& getPlanePoint() const { return m_point; }

private:
    ScanPtListIterator* m_points = nullptr;
    Vec3d<double> m_normal{0, 0, 1}, m_point;
};

} // namespace Yx
