/*
 * Gathers the points of a source, an octree's leaves or a whole point database into one vector for
 * tests to compare.
 */
#pragma once

#include "points/ScanPointOctDataBase.h"
#include "points/legacy/OctreeLeaf.h"

namespace Yx {

inline std::vector<SourcePoint> pointsOf(const PointSource& source)
{
    // Keeps the vector whole should a source call the sink from several threads; the order of the
    // batches is then not fixed.
    std::mutex mutex;
    std::vector<SourcePoint> points;
    source.read([&](std::span<const SourcePoint> batch, double) {
        std::scoped_lock lock(mutex);
        points.insert(points.end(), batch.begin(), batch.end());
    });
    return points;
}

/// Those that are not deleted, leaf by leaf.
inline std::vector<SourcePoint> pointsOf(OctreeBaseNode& node)
{
    std::vector<OctreeLeaf*> leaves;
    node.collectLeaves(leaves);
    std::vector<SourcePoint> points;
    for (const OctreeLeaf* leaf : leaves) {
        const auto data = leaf->getPointData();
        // Positions are stored relative to the leaf, so its box is needed to restore them.
        for (const CompactScanPt& point : std::span(data->getPoints(), data->getNumPoints()))
            if (!point.isDeleted())
                points.push_back(
                    {point.getPosition(leaf->getBoundingBox()), {point.color.r, point.color.g, point.color.b}});
    }
    return points;
}

/// Of either kind of octree, in global coordinates.
inline std::vector<SourcePoint> globalPointsOf(const ScanPointOctDataBase& dataBase)
{
    std::vector<SourcePoint> points = pointsOf(*dataBase.getRootNode());
    if (dataBase.isPC2())
        dataBase.getChunkedOctree()->readPoints(
            [&](auto batch) { points.insert(points.end(), batch.begin(), batch.end()); });
    // Applied once, after both kinds of points are joined, as both are still in the database's own
    // coordinates.
    const Mat4d<double> toGlobal = dataBase.getTrafoToGlobal();
    for (SourcePoint& point : points)
        point.position = toGlobal.transformPoint(point.position);
    return points;
}

} // namespace Yx
