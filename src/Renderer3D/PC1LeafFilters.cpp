/*
 * Decides scan by scan whether a leaf's points are worth drawing, and how large. The constructor
 * judges the leaf's place below its scanners and, for the quality filter, compares the scans in
 * pairs; skips then joins that result with the distance and significance tests.
 */
#include "Renderer3D/PC1LeafFilters.h"

#include "Renderer3D/iRenderCamera.h"

namespace Yx3d {

// Without realTimeFilters the switches are replaced by a set that is all off, so skips is false
// for any scan.
PC1LeafFilters::PC1LeafFilters(const Yx::OctreeLeaf& leaf, PC1FilterSwitches switches)
    : m_leaf(leaf), m_data(leaf.getPointData()), m_switches(switches.realTimeFilters ? switches : PC1FilterSwitches()),
      m_nodeBelowNearScanner(filterEvaluateRelativeNodePosition())
{
    if (m_switches.qualityFilter)
        prepareFilterQuality();
}

bool PC1LeafFilters::filterEvaluateRelativeNodePosition() const
{
    constexpr double Near = 3, SteeplyDown = -0.75;
    return std::ranges::any_of(m_leaf.getRelativeScanPositions(), [](const Vec3d<double>& fromScanner) {
        // True within about 41 degrees of straight down: (1, 0, -2) has length 2.24 and -2 is
        // below -1.68, while (2, 0, -1) fails.
        const double distance = fromScanner.length();
        return distance < Near && fromScanner.z < SteeplyDown * distance;
    });
}

void PC1LeafFilters::prepareFilterQuality()
{
    constexpr double SameSideCosine = 0.85;
    const auto& rays = m_leaf.getRelativeScanPositions();
    for (unsigned i = 0; i < rays.size(); ++i) {
        for (unsigned j = i + 1; j < rays.size(); ++j) {
            // A cosine above 0.85 means less than about 32 degrees between the rays. The farther
            // scan of the pair goes, or the later one at equal lengths. A scan that is already
            // dropped still takes part in the other pairs.
            if (rays[i].dot(rays[j]) > SameSideCosine * rays[i].length() * rays[j].length())
                m_scansToSkip.insert(rays[i].length() > rays[j].length() ? i : j);
        }
    }
}

double PC1LeafFilters::distanceOf(unsigned scanIndex) const
{
    return m_leaf.getRelativeScanPositions()[scanIndex].length() + m_leaf.getBoundingBox().getSize().x / 2;
}

bool PC1LeafFilters::skips(unsigned scanIndex) const
{
    return filterDistance(scanIndex) || filterSignificance(scanIndex) || m_scansToSkip.contains(scanIndex);
}

bool PC1LeafFilters::filterDistance(unsigned scanIndex) const
{
    // For a node size of 2, scans beyond 4 are left out, or beyond 8 if the leaf lies below a near
    // scanner.
    const double reach = (m_nodeBelowNearScanner ? 4 : 2) * m_leaf.getNodeSize();
    return m_switches.distanceFilter && distanceOf(scanIndex) > reach;
}

bool PC1LeafFilters::filterSignificance(unsigned scanIndex) const
{
    constexpr double SmallShare = 0.1, LeastSignificance = 0.2;
    const double share = double(m_data->getScanInfo().getNumPointsOfScanByIndex(scanIndex)) / m_data->getNumPoints();
    return m_switches.significanceFilter && !m_nodeBelowNearScanner && share < SmallShare &&
           m_leaf.getNodeSize() / distanceOf(scanIndex) * share < LeastSignificance;
}

float PC1LeafFilters::calculatePointSize(unsigned scanIndex, const iRenderCamera& camera,
                                         const Vec3d<double>& cameraPosition, int viewWidth, double thinning) const
{
    constexpr double UnknownIncidence = -1, LargestSize = 3;
    const auto& box = m_leaf.getBoundingBox();
    const double radius = box.getSize().length() / 2;
    const double toCenter = (cameraPosition - box.getCenter()).length();
    // Distance to the sphere around the box, also from inside: 3 from the centre with radius 5
    // gives 2.
    const double depth = toCenter == 0 ? 1 : std::abs(toCenter - radius);

    const auto* scan = m_leaf.getScanInterface(m_data->getScanInfo().getScanIdByIndex(scanIndex));
    const double range = m_leaf.getRelativeScanPositions()[scanIndex].length() + radius;
    // A scan that is not found gets spacing 0. The cap comes before the rounding up, so 1.2 pixels
    // become 2 and 7 become 3.
    const double spacing = scan ? scan->getPhysicalScanPointSize(range, UnknownIncidence) * thinning : 0;
    return float(std::ceil(std::min(viewWidth * camera.getWindowPartX(spacing, depth), LargestSize)));
}

} // namespace Yx3d
