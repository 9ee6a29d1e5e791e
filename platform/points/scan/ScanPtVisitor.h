#pragma once

#include "base/GeneralVisitor.h"
#include "geometry/Box.h"
#include "points/scan/ScanPt.h"

#include <vector>

namespace Yx {

/// Is shown the measured points of a grid, column by column. See PtDataScan::runVisitor.
class ScanPtVisitor {
public:
    virtual ~ScanPtVisitor() = default;

    /// Visit::Stop ends the walk.
    virtual int visit(const ScanPt& point) = 0;

    /// Takes only every so many columns and rows.
    void setSteps(int step) { columnStep = rowStep = step; }

    int columnStep = 1, rowStep = 1;
    Vec2i cell; ///< Column and row of the point being visited; kept by the walk.
};

/// Deletes the points that its subclass hands to `visit`: it notes their cells, which PtSetObject::deleteGridCells
/// then deletes once the walk is over.
class DeletePtVisitor : public ScanPtVisitor {
public:
    int visit(const ScanPt&) override
    {
        m_doomed.push_back(cell);
        return Visit::Continue;
    }

    const std::vector<Vec2i>& getDoomedCells() const { return m_doomed; }

private:
    std::vector<Vec2i> m_doomed;
};

/// Widens a box by every point.
class SetBoundingBoxVisitor : public ScanPtVisitor {
public:
    explicit SetBoundingBoxVisitor(Box& box) : m_box(box) {}

    int visit(const ScanPt& point) override
    {
        m_box.add(point.position);
        return Visit::Continue;
    }

private:
    Box& m_box;
};

class MeanPointVisitor : public ScanPtVisitor {
public:
    int visit(const ScanPt& point) override
    {
        m_box.add(point.position);
        m_sum += Vec3d<double>(point.position);
        ++m_count;
        return Visit::Continue;
    }

    size_t getNumPoints() const { return m_count; }
    const Box& getBoundingBox() const { return m_box; }
    /// Zero without points.
    Vec3d<double> getMeanPoint() const { return m_count ? m_sum / double(m_count) : m_sum; }

private:
    Box m_box;
    Vec3d<double> m_sum;
    size_t m_count = 0;
};

} // namespace Yx
