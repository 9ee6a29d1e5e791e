#pragma once

#include "points/scan/ScanDataInterf.h"
#include "points/scan/ScanPtVisitor.h"

#include <memory>
#include <vector>

namespace Yx {

class ScanSource;

/// The grid of a scan with its points, which come and go. Its PtSetObject loads and unloads it. Any thread.
class PointSet : public ScanDataInterf {
    KW_CLASS(PointSet, ScanDataInterf)
public:
    /// Without a source it has no cells: that is the point set of an unordered cloud.
    explicit PointSet(std::shared_ptr<const ScanSource> source);

    PointSet* getPoints() const final { return const_cast<PointSet*>(this); }
    SmartPtr<PtSetObject> getContainer() const;
    const std::shared_ptr<const ScanSource>& getSource() const { return m_source; }

    /// Never null.
    SmartPtr<MapColor> getMapColor() const { return m_mapColor; }
    /// What white balancing gives the red, green and blue of the grid's colours; 1 each without it. Cells read
    /// through PtDataScan come with the gains applied.
    Vec3f getColorGains() const;
    void setColorGains(const Vec3f& gains);
    bool hasColorGains() const { return m_hasGains; }

    /// The radius at which the scan is shown as a picture. A camera within it looks from the scanner's place.
    virtual double getDisplayDistance() const { return 3; }

private:
    friend class PtDataScan;
    friend class PtSetObject;

    /// Readers are locked out only while the finished grid is put in place. Throws what the source throws.
    void load();
    void unload();
    void replaceCells(std::vector<ScanPt> cells);
    /// Empties the cells, now and whenever the grid is loaded again. Returns their points as they were.
    std::vector<Vec3f> deleteCells(std::span<const CellRun> cells);
    /// Empties the cells whose points `deleted` picks, in the scan's frame; for a grid that follows its databases.
    void deleteCellsWhere(const std::function<bool(const Vec3f&)>& deleted);

    const std::shared_ptr<const ScanSource> m_source;
    const SmartPtr<MapColor> m_mapColor = make<MapColor>();
    PtDataAccess m_access;
    std::vector<ScanPt> m_cells;      ///< Column by column.
    std::vector<bool> m_deletedCells; ///< By hand, in the same order; kept over unloading.
    std::atomic<bool> m_available = false;
    mutable SpinLock m_gainsLock;
    Vec3f m_gains{1, 1, 1}; ///< Under m_gainsLock.
    std::atomic<bool> m_hasGains = false;
};

/// Measured points. With fewer than two rows they are no sweep, and there is no scanner to show.
class ScanDataXYZ : public PointSet {
    KW_CLASS(ScanDataXYZ, PointSet)
public:
    using PointSet::PointSet;
};

} // namespace Yx
