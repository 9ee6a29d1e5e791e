#pragma once

#include "points/ScanPointOctDataBase.h"
#include "points/scan/PtSetObject.h"
#include "view3d/pointcloud/VisibilityResult.h"
#include "view3d/scene/_3Object.h"

namespace Yx3d {

class Camera;

/// What a view keeps for one of its databases: where it stands, what was last seen of it, and how urgently it needs
/// another visibility pass. Render thread, except for the two constants.
struct OctDBSortItem {
    static constexpr double Never = -1;

    OctDBSortItem(SmartPtr<Yx::ScanPointOctDataBase> dataBase, SmartPtr<Yx::PtSetObject> scan)
        : dataBase(std::move(dataBase)), scan(std::move(scan))
    {}

    /// Renews `score` and `viewAngle`.
    void rate(Camera& camera, const Mat4d<double>& cameraToDataBase);
    /// Frees the samples once the score has been 0 for two seconds.
    void expireCaches(double now);

    const SmartPtr<Yx::ScanPointOctDataBase> dataBase;
    const SmartPtr<Yx::PtSetObject> scan; ///< Null for the project's database.
    SmartPtr<_3Object> scanNode;

    bool visible = false;
    Mat4d<double> dataBaseToModel, modelToDataBase;

    // The rest is for a scan's chunked database that shares the view with others.

    pc2_MultiplePointCloudsVisibilityResult fullRate, reducedRate;
    float budgetScale = 0;   ///< Of the latest pass's viewport; 1 for the full rate.
    bool needsUpdate = true; ///< `fullRate` is out of date.
    /// The scans before it, by the revisions of their full-rate results in their order, when `fullRate`'s pass left
    /// out what lay behind their samples. A digest, so that a scan costs the same however many come before it.
    struct Hiders {
        size_t count = 0;    ///< 0 when the pass left out nothing.
        uint64_t digest = 0; ///< Of their revisions, which no two results share.
        bool operator==(const Hiders&) const = default;
    } hiddenBy;
    /// The loader's count of refusals when `fullRate`'s pass ran.
    uint64_t refusalsAtPass = 0;
    double score = 0;     ///< About how much of the window it covers; 0 when it is out of view.
    double viewAngle = 0; ///< By how much the camera has turned since the latest pass.
    Vec3d<double> passCamDir;
    double lastPassTime = Never;
    double zeroScoreSince = Never;
};

using SortItems = std::vector<std::shared_ptr<OctDBSortItem>>;

/// The most urgent first: chunked before legacy, scans before the project, then what is out of date, what has never
/// had a pass, and what is large, has turned far and has waited long. `sortTime` is that of the previous sort.
void sortByUrgency(SortItems& items, double sortTime);

} // namespace Yx3d
