#pragma once

#include "points/legacy/OctreeLeaf.h"
#include "view3d/Yx3d.h"

#include <set>

namespace Yx3d {

class iRenderCamera;

/// Which real-time filters are on. The others count only together with `realTimeFilters`.
struct PC1FilterSwitches {
    bool realTimeFilters = false;
    bool distanceFilter = false;
    bool qualityFilter = false;
    bool significanceFilter = false;
};

/// Tells which scans add little to a legacy leaf, because others saw it better. Scans go by their index in the leaf.
class PC1LeafFilters {
public:
    /// `leaf` must outlive the filters.
    PC1LeafFilters(const Yx::OctreeLeaf& leaf, PC1FilterSwitches switches);

    /// Whether any of the filters leaves the scan out.
    bool skips(unsigned scanIndex) const;

    /// True for a scan that stands far from the leaf.
    bool filterDistance(unsigned scanIndex) const;
    /// True for a scan that has only a small share of the leaf's points, unless it stands very near.
    bool filterSignificance(unsigned scanIndex) const;
    /// The scans that see the leaf from the same side as a nearer one.
    const std::set<unsigned>& getScansToSkip() const { return m_scansToSkip; }
    /// A scanner cannot see below itself, so such a leaf needs the other scans.
    bool isNodeBelowNearScanner() const { return m_nodeBelowNearScanner; }

    /// The size in pixels, at most 3, that closes the gaps of a scan of which every `thinning`th point is drawn.
    /// `cameraPosition` is in the database's frame.
    float calculatePointSize(unsigned scanIndex, const iRenderCamera& camera, const Vec3d<double>& cameraPosition,
                             int viewWidth, double thinning) const;

private:
    bool filterEvaluateRelativeNodePosition() const;
    void prepareFilterQuality();
    double distanceOf(unsigned scanIndex) const;

    const Yx::OctreeLeaf& m_leaf;
    const SmartPtr<Yx::OctreeLeafPointData> m_data;
    const PC1FilterSwitches m_switches;
    const bool m_nodeBelowNearScanner;
    std::set<unsigned> m_scansToSkip;
};

} // namespace Yx3d
