/*
 * Measures how much of the window a database covers and how far the camera has turned since its
 * latest pass, and orders the databases by both. rate() has to run first, since expireCaches() and
 * sortByUrgency() work from the score it leaves. The times passed in are compared with stored
 * ones, so they must come from one clock.
 */
#include "view3d/pointcloud/OctDBSortItem.h"

#include "view3d/camera/Camera.h"

namespace Yx3d {

void OctDBSortItem::rate(Camera& camera, const Mat4d<double>& cameraToDataBase)
{
    Yx::ViewFrustum frustum = camera.getViewFrustum();
    frustum.transform(Mat4f(cameraToDataBase));
    const Yx::OctFrustumVisibilityFilter inView(frustum);

    score = 0;
    for (const auto& box : dataBase->getPC2BoundingBoxes()) {
        if (inView.getBoxVisibility(box) == Yx::BoxVisibility::Hidden)
            continue;
        // Its width along x alone would be 0 for a wall that faces that way, and the wall would never be drawn.
        const double width = std::max(box.getSize().x, dataBase->getPC2Octree()->scale);
        const double distance = std::sqrt(box.squaredDistance(cameraToDataBase.getTranslation()));
        // With the camera inside the box the distance is 0, and the box counts as a whole window.
        score += distance == 0 ? 1 : camera.getWindowPartX(width, distance);
    }
    viewAngle = passCamDir.angle(Vec3d<double>(camera.extractCamDir()));
}

void OctDBSortItem::expireCaches(double now)
{
    constexpr double SecondsToKeep = 2;
    if (score != 0) {
        zeroScoreSince = Never;
    } else if (zeroScoreSince == Never) {
        // Out of view since 10.0, the samples outlast a call at 12.0 and go with the first one
        // after it.
        zeroScoreSince = now;
    } else if (now - zeroScoreSince > SecondsToKeep) {
        fullRate.release();
        reducedRate.release();
    }
}

void sortByUrgency(SortItems& items, double sortTime)
{
    size_t mostBoxes = 1;
    for (const auto& item : items)
        mostBoxes = std::max(mostBoxes, item->dataBase->getPC2BoundingBoxes().size());

    std::ranges::stable_sort(items, std::greater(), [&](const std::shared_ptr<OctDBSortItem>& item) {
        const bool neverPassed = item->lastPassTime == OctDBSortItem::Never;
        const double change = item->score / double(mostBoxes) + item->viewAngle / (2 * std::numbers::pi);
        // Larger keys come first, so true precedes false. Without a pass there is no waiting time
        // to multiply by, and the score stands alone.
        return std::tuple(item->dataBase->isPC2(), item->dataBase->isSpatialScan(), item->needsUpdate, neverPassed,
                          neverPassed ? item->score : change * (sortTime - item->lastPassTime));
    });
}

} // namespace Yx3d
