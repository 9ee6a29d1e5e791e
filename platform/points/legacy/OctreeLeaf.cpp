/*
 * Keeps the points of a leaf, works out how many of them a view needs, and deletes points without
 * disturbing readers. Point data is replaced, not changed: an edit builds a copy with other valid
 * bits and swaps it in under a short lock, while a reader goes on with the data it fetched. Order,
 * scan ranges and positions pass unchanged from copy to copy, so an index into a leaf stays good
 * across edits.
 */
#include "points/legacy/OctreeLeaf.h"

#include "base/OnScopeExit.h"

namespace Yx {

double ScanDataOctInterf::getPhysicalScanPointSize(double distance, double incidence) const
{
    constexpr double FlattestCosine = 0.05;
    // Spacing widens with the slant: 10 m away at 0.001 radians it is 0.01 m head-on and 0.02 m at
    // 60 degrees. The lower bound on the cosine limits the stretch to 20 times, where a grazing
    // ray would otherwise make it boundless.
    return distance * angleIncrement / (incidence < 0 ? 1 : std::max(std::cos(incidence), FlattestCosine));
}

void LeafScanInfo::addScan(unsigned scanId, unsigned numPoints)
{
    // Ranges join without gaps: scans of 100 and then 50 points get 0 to 100 and 100 to 150, the
    // end being exclusive.
    const unsigned start = m_scans.empty() ? 0 : m_scans.back().end;
    m_scans.push_back({scanId, start, start + numPoints});
}

OctreeLeafPointData::OctreeLeafPointData(std::vector<CompactScanPt> points, LeafScanInfo scans, bool groupedByScan,
                                         std::vector<uint32_t> positions)
    : m_points(std::move(points)), m_scans(std::move(scans)), m_groupedByScan(groupedByScan),
      m_positions(std::move(positions)),
      m_numValid(getNumPoints() - unsigned(std::ranges::count_if(m_points, &CompactScanPt::isDeleted)))
{}

uint32_t OctreeLeafPointData::positionOf(unsigned scanIndex, uint32_t nth) const
{
    const uint32_t grouped = m_scans.getScanStartIndexByIndex(scanIndex) + nth;
    return m_positions.empty() ? grouped : m_positions[grouped];
}

SmartPtr<OctreeLeafPointData>
OctreeLeafPointData::without(const std::function<bool(const CompactScanPt&)>& doomed) const
{
    std::vector<CompactScanPt> points;
    for (size_t i = 0; i < m_points.size(); ++i) {
        if (m_points[i].isDeleted() || !doomed(m_points[i]))
            continue;
        // The copy is made at the first hit, so a call that deletes nothing copies no points.
        // Until then `points` is empty, which is why the tests above read m_points.
        if (points.empty())
            points = m_points;
        points[i].color.a &= ~CompactScanPt::Valid;
    }
    if (points.empty())
        return nullptr;
    return make<OctreeLeafPointData>(std::move(points), m_scans, m_groupedByScan, m_positions);
}

SmartPtr<OctreeLeafPointData> OctreeLeafPointData::deletedExactly(std::span<const uint32_t> positions) const
{
    std::vector<CompactScanPt> points = m_points;
    auto doomed = positions.begin();
    for (uint32_t i = 0; i < points.size(); ++i) {
        // One cursor runs along with i, so the positions must ascend without duplicates. With 2,
        // 2, 5 it would stay at the second 2, and point 5 would remain valid.
        const bool deleted = doomed != positions.end() && *doomed == i;
        doomed += deleted;
        points[i].color.a =
            deleted ? points[i].color.a & ~CompactScanPt::Valid : points[i].color.a | CompactScanPt::Valid;
    }
    if (std::ranges::equal(points, m_points, [](const auto& a, const auto& b) { return a.color.a == b.color.a; }))
        return nullptr;
    return make<OctreeLeafPointData>(std::move(points), m_scans, m_groupedByScan, m_positions);
}

void LeafIndexInfoSet::adaptiveIndicesFromNonAdaptive(unsigned scanIndex, std::span<uint32_t> indices) const
{
    if (!m_data)
        return;
    for (uint32_t& index : indices)
        index = m_data->positionOf(scanIndex, index);
}

OctreeLeaf::OctreeLeaf(const Place& place, const BoundingBoxTemplate<double>& box, SmartPtr<OctreeLeafPointData> data,
                       double surface, ScanTable scans)
    : OctreeBaseNode(place, box, data->getNumPoints()), m_data(std::move(data)), m_surface(surface),
      m_scans(std::move(scans))
{
    const LeafScanInfo& info = m_data->getScanInfo();
    for (unsigned index = 0; index < info.getNumScans(); ++index) {
        const ScanDataOctInterf* scan = getScanInterface(info.getScanIdByIndex(index));
        // An unknown scan still gets an entry, or the later ones would no longer match their scan
        // index.
        m_relativeScanPositions.push_back(scan ? box.getCenter() - scan->position : Vec3d<double>());
    }
}

SmartPtr<OctreeLeafPointData> OctreeLeaf::getPointData() const
{
    std::scoped_lock lock(m_dataLock);
    return m_data;
}

LevelOfDetail OctreeLeaf::getLevelOfDetail(const OctLevelOfDetailHint& hint) const
{
    // More than one, because the points of a scan are not spread evenly even within a leaf.
    constexpr double DefaultPointsPerPixel = 4;
    constexpr double FewestPoints = 16;

    const double distance = std::sqrt(getBoundingBox().squaredDistance(hint.cameraPosition));
    const double pixel = hint.pixelSize + distance * hint.pixelAngle;
    // Zero occurs when a perspective camera is inside the box. The default result then asks for
    // all points. Written this way, the test also catches NaN.
    if (!(pixel > 0))
        return {};
    const double perPixel = hint.pointsPerPixel > 0 ? hint.pointsPerPixel : DefaultPointsPerPixel;
    // With 4 points per pixel, 1 square metre of surface and pixels of 0.01 m, 40000 points are
    // needed. A leaf of 160000 has a surplus of 4 and a fraction of 0.25. A surplus below 1 still
    // gives a fraction of 1.
    const double surplus = double(getNumPoints()) / std::max(perPixel * m_surface / (pixel * pixel), FewestPoints);
    return {1 / std::max(surplus, 1.0), surplus};
}

const ScanDataOctInterf* OctreeLeaf::getScanInterface(unsigned scanId) const
{
    return m_scans && scanId < m_scans->size() ? &(*m_scans)[scanId] : nullptr;
}

void OctreeLeaf::deletePoints(const Predicate& doomed)
{
    std::scoped_lock editing(m_editLock);
    m_beingEdited = true;
    // Declared after the edit lock, so it runs before that is released and cannot clear the flag
    // of the next editor.
    OnScopeExit done([this] { m_beingEdited = false; });

    auto data =
        getPointData()->without([&](const CompactScanPt& p) { return doomed(p.getPosition(getBoundingBox())); });
    if (data) {
        // Only the swap is under the data lock, so readers do not wait for the copying. `data`
        // outlives the lock and lets go of the old points after it.
        std::scoped_lock lock(m_dataLock);
        std::swap(m_data, data);
    }
}

void OctreeLeaf::setDeletedPoints(std::span<const uint32_t> positions)
{
    std::scoped_lock editing(m_editLock);
    m_beingEdited = true;
    OnScopeExit done([this] { m_beingEdited = false; });

    if (auto data = getPointData()->deletedExactly(positions)) {
        std::scoped_lock lock(m_dataLock);
        std::swap(m_data, data);
    }
}

} // namespace Yx
