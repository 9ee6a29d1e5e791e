#pragma once

#include "base/GeneralVisitor.h"
#include "geometry/Box.h"
#include "points/scan/ScanPt.h"

#include <span>
#include <vector>

namespace Yx {

/// Is shown the measured points of a grid, column by column. See PtDataScan::runVisitor.
class ScanPtVisitor {
public:
    virtual ~ScanPtVisitor() = default;

    /// Visit::Stop ends the walk.
    virtual int visit(const ScanPt& point) = 0;
    /// A point in double precision; as a rule the same as in single precision. The grids hold single precision.
    virtual int visitDouble(const ScanPtD& point)
    {
        return visit({Vec3f(point.position), point.color, point.hasColor});
    }

    /// What a walk may do with a block of neighbouring cells, all of whose points lie in a box.
    enum class Block { EachPoint, AllPoints, NoPoint };
    using BlockBox = BoundingBoxTemplate<float>;
    /// A visitor that answers true is asked for each block before its points; the walk then visits all of them, hands
    /// all of them to `visitWhole`, or skips them. The walk gathers the block's box for it, so only a visitor whose own
    /// test costs more than that should ask.
    virtual bool classifiesBlocks() const { return false; }
    /// The box is in the scan's frame.
    virtual Block classifyBlock(const BlockBox& box) const
    {
        (void)box;
        return Block::EachPoint;
    }
    /// A point of a block that `classifyBlock` took whole.
    virtual int visitWhole(const ScanPt& point) { return visit(point); }
    /// The cells of one column of such a block, empty ones too, from `first` down.
    virtual int visitWholeColumn(Vec2i first, std::span<const ScanPt> cells)
    {
        for (size_t row = 0; row < cells.size(); ++row) {
            if (!cells[row].isValid())
                continue;
            cell = {first.x, first.y + int(row)};
            if (visitWhole(cells[row]) & Visit::Stop)
                return Visit::Stop;
        }
        return Visit::Continue;
    }

    /// Takes only every so many columns and rows.
    void setSteps(int step) { columnStep = rowStep = step; }

    int columnStep = 1, rowStep = 1;
    Vec2i cell; ///< Column and row of the point being visited; kept by the walk.
};

/// Cells of one column: `count` rows from `first` on.
struct CellRun {
    Vec2i first;
    int count = 1;
    bool operator==(const CellRun&) const = default;
};

/// Deletes the points that its subclass hands to `visit`: it notes their cells, as runs down the columns, which
/// PtSetObject::deleteGridCells then deletes once the walk is over.
class DeletePtVisitor : public ScanPtVisitor {
public:
    int visit(const ScanPt&) override
    {
        note(cell);
        return Visit::Continue;
    }

    const std::vector<CellRun>& getDoomedRuns() const { return m_doomed; }
    /// One by one.
    std::vector<Vec2i> getDoomedCells() const
    {
        std::vector<Vec2i> cells;
        for (const CellRun& run : m_doomed) {
            for (int row = 0; row < run.count; ++row)
                cells.emplace_back(run.first.x, run.first.y + row);
        }
        return cells;
    }

protected:
    /// Notes the measured cells of a column, from `first` down; returns their number.
    int noteColumn(Vec2i first, std::span<const ScanPt> cells)
    {
        int noted = 0;
        for (size_t row = 0; row < cells.size(); ++row) {
            if (cells[row].isValid()) {
                note({first.x, first.y + int(row)});
                ++noted;
            }
        }
        return noted;
    }

private:
    void note(Vec2i doomed)
    {
        if (!m_doomed.empty()) {
            CellRun& last = m_doomed.back();
            if (last.first.x == doomed.x && last.first.y + last.count == doomed.y) {
                ++last.count;
                return;
            }
        }
        m_doomed.push_back({doomed});
    }

    std::vector<CellRun> m_doomed;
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
