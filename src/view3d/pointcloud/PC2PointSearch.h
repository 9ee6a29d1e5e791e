#pragma once

#include "model/ModelContext.h"
#include "points/ScanPointOctDataBase.h"
#include "view3d/pointcloud/VisibilityResult.h"

namespace Yx3d {

class ClippingBoxCollector;

/// A sample in eye coordinates: x to the right, y up, and z towards the viewer.
using Point3dRGBA = pc2_RenderPoint;

/// Finds the points of a chunked database that a camera of the caller's own would see, with the model's clipping
/// boxes applied. One thread at a time.
class PC2PointSearch {
public:
    using Resolution = std::array<uint16_t, 2>;

    /// With `useConstructionTimeWorkspace` poses are in model coordinates, else in global ones.
    PC2PointSearch(SmartPtr<Yx::ScanPointOctDataBase> dataBase, SmartPtr<Yx::ModelContext> modelContext,
                   bool useConstructionTimeWorkspace);
    virtual ~PC2PointSearch();

    /// The horizontal angle, in radians.
    void activatePerspectiveCamera(double fieldOfView);
    void activateOrthographicCamera(double viewRangeInMeters);
    double getOrthographicViewRangeInMeters() const { return m_orthographicViewRange; }
    void setNearFar(double nearDistance, double farDistance);
    void getNearFar(double& nearDistance, double& farDistance) const;
    void setResolution(Resolution pixels) { m_settings.size = {pixels[0], pixels[1]}; }
    Resolution getResolution() const { return {uint16_t(m_settings.size.x), uint16_t(m_settings.size.y)}; }

    /// The camera looks along -`back`. The points stay valid until the next query, and are null when there are none.
    /// Unless `done`, finer levels are being loaded, and it is worth asking again. Without a chunked database only
    /// `done` is written.
    void queryVisiblePoints(const Vec3d<double>& position, const Vec3d<double>& up, const Vec3d<double>& back,
                            Point3dRGBA** points, size_t& count, bool& done);

    virtual void updatePointLoading(bool wanted);

private:
    const SmartPtr<Yx::ModelContext> m_modelContext;
    const SmartPtr<Yx::ScanPointOctDataBase> m_dataBase;
    const bool m_useConstructionTimeWorkspace;
    const SmartPtr<ClippingBoxCollector> m_clippingBoxCollector;

    PassSettings m_settings;
    double m_orthographicViewRange = 0;
    OctreeVisibilityContext m_visibilityContext;
    pc2_MultiplePointCloudsVisibilityResult m_listsResult;
    std::vector<Point3dRGBA> m_resultPoints;
};

} // namespace Yx3d
