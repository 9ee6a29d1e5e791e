#pragma once

#include "base/Locks.h"
#include "points/legacy/CompactScanPt.h"
#include "points/legacy/OctreeBaseNode.h"

#include <functional>
#include <memory>
#include <span>

namespace Yx {

/// What an octree remembers of a scan that went into it.
struct ScanDataOctInterf {
    Vec3d<double> position;    ///< Of the scanner, in the database's frame.
    double angleIncrement = 0; ///< Between neighbouring rays, in radians; 0 for an unordered cloud.

    const Vec3d<double>& getScanPositionWS() const { return position; }
    /// The spacing of the scan's points at `distance`, on a surface that the rays meet at `incidence` radians off its
    /// normal. A negative angle means unknown.
    double getPhysicalScanPointSize(double distance, double incidence) const;
};

/// Which scans have points in a leaf, and how many. A scan's index counts within the leaf, its id within the octree.
/// The ranges are those of the points when they are grouped by scan.
class LeafScanInfo {
public:
    void addScan(unsigned scanId, unsigned numPoints);

    unsigned getNumScans() const { return unsigned(m_scans.size()); }
    unsigned getScanIdByIndex(unsigned index) const { return m_scans[index].id; }
    unsigned getScanStartIndexByIndex(unsigned index) const { return m_scans[index].start; }
    unsigned getScanEndIndexByIndex(unsigned index) const { return m_scans[index].end; }
    unsigned getNumPointsOfScanByIndex(unsigned index) const { return m_scans[index].end - m_scans[index].start; }

private:
    struct Range {
        unsigned id, start, end;
    };
    std::vector<Range> m_scans;
};

/// The points of a leaf, ordered so that any prefix is an even sample: of each scan when they are grouped by scan,
/// else of the whole leaf. They never change.
class OctreeLeafPointData : public BaseNode {
public:
    /// `positions` is empty for points that lie grouped by scan; else it says where each point of that order lies.
    OctreeLeafPointData(std::vector<CompactScanPt> points, LeafScanInfo scans, bool groupedByScan,
                        std::vector<uint32_t> positions = {});

    unsigned getNumPoints() const { return unsigned(m_points.size()); }
    unsigned getNumValidPoints() const { return m_numValid; }
    const CompactScanPt* getPoints(unsigned first = 0) const { return m_points.data() + first; }
    bool isGroupedByScan() const { return m_groupedByScan; }
    const LeafScanInfo& getScanInfo() const { return m_scans; }

    /// Where in getPoints() a scan's nth point lies.
    uint32_t positionOf(unsigned scanIndex, uint32_t nth) const;

    /// A copy in which the points that `doomed` picks are deleted; null when that would change nothing.
    SmartPtr<OctreeLeafPointData> without(const std::function<bool(const CompactScanPt&)>& doomed) const;
    /// A copy in which exactly the points at `positions` (ascending) are deleted; null when that would change nothing.
    SmartPtr<OctreeLeafPointData> deletedExactly(std::span<const uint32_t> positions) const;

    /// How many points at the front of the order a refinement is to draw again before it goes on after those that
    /// were drawn. A leaf's points never move, so all that were drawn are still in place, and there are none.
    static constexpr unsigned getCurrentWindowSize() { return 0; }

private:
    std::vector<CompactScanPt> m_points;
    LeafScanInfo m_scans;
    bool m_groupedByScan;
    std::vector<uint32_t> m_positions;
    unsigned m_numValid;
};

/// Turns the indices of a selection, which count within a scan, into indices of a leaf's shuffled points.
class LeafIndexInfoSet {
public:
    LeafIndexInfoSet() = default;
    explicit LeafIndexInfoSet(SmartPtr<const OctreeLeafPointData> data) : m_data(std::move(data)) {}

    void clear() { m_data.reset(); }
    void adaptiveIndicesFromNonAdaptive(unsigned scanIndex, std::span<uint32_t> indices) const;

private:
    SmartPtr<const OctreeLeafPointData> m_data;
};

/// How a view sees a database.
struct OctLevelOfDetailHint {
    Vec3d<double> cameraPosition; ///< In the database's frame.
    /// A pixel at distance d is `pixelSize + d * pixelAngle` metres wide; a camera has only one of the two.
    double pixelAngle = 0, pixelSize = 0;
    float pointsPerPixel = 0; ///< The user's setting; 0 for the default.
};

struct LevelOfDetail {
    double fraction = 1; ///< The share of a leaf's points that is enough to cover its pixels.
    double surplus = 0;  ///< How many points the leaf has for each one that is needed.
};

/// A cell with points. Any thread may read it, also while another deletes points.
class OctreeLeaf : public OctreeBaseNode {
    KW_CLASS(OctreeLeaf, OctreeBaseNode)
public:
    using ScanTable = std::shared_ptr<const std::vector<ScanDataOctInterf>>;
    using Predicate = std::function<bool(const Vec3d<double>& position)>;

    /// `surface` is the area that the points cover, in square metres.
    OctreeLeaf(const Place& place, const BoundingBoxTemplate<double>& box, SmartPtr<OctreeLeafPointData> data,
               double surface, ScanTable scans);

    /// Never null. An edit replaces the data, so whoever holds it sees it unchanged.
    SmartPtr<OctreeLeafPointData> getPointData() const;
    uint64_t getNumValidPoints() const override { return getPointData()->getNumValidPoints(); }

    LevelOfDetail getLevelOfDetail(const OctLevelOfDetailHint& hint) const;

    /// Null for an unknown id.
    const ScanDataOctInterf* getScanInterface(unsigned scanId) const;
    /// From the scanner to the centre of the box, by scan index.
    const std::vector<Vec3d<double>>& getRelativeScanPositions() const { return m_relativeScanPositions; }

    /// True when a scan's indices are those of the point data already, and need no LeafIndexInfoSet.
    bool hasAdaptiveIndices() const { return getPointData()->getScanInfo().getNumScans() == 1; }
    LeafIndexInfoSet getIndexInfo() const { return LeafIndexInfoSet(getPointData()); }

    /// Clears the valid bit of the points that `doomed` picks by their position.
    void deletePoints(const Predicate& doomed);
    /// Sets the valid bit of every point but those at `positions` (ascending) in getPointData(): the inverse of
    /// deleting, and the way to a state that several deletions make together.
    void setDeletedPoints(std::span<const uint32_t> positions);
    /// The leaf has lost points since it was built.
    bool isOutdated() const { return getNumValidPoints() < getNumPoints(); }
    bool isBeingEdited() const { return m_beingEdited; }

private:
    mutable SpinLock m_dataLock;
    SmartPtr<OctreeLeafPointData> m_data;
    std::mutex m_editLock;
    std::atomic<bool> m_beingEdited = false;
    double m_surface;
    ScanTable m_scans;
    std::vector<Vec3d<double>> m_relativeScanPositions;
};

/// Keeps a leaf's points as they are while they are drawn. It never waits and never fails: edits go to a copy.
class OctreeLeafRenderLock {
public:
    explicit OctreeLeafRenderLock(const OctreeLeaf& leaf) : m_data(leaf.getPointData()) {}

    OctreeLeafPointData& getPointData() const { return *m_data; }

private:
    SmartPtr<OctreeLeafPointData> m_data;
};

} // namespace Yx
