/*
 * Runs a visibility pass for a camera that the caller describes and returns the samples as one
 * array. The setters only store values in m_settings; queryVisiblePoints() adds the pose, the
 * clipping boxes and the hidden revision, and hands all of it to m_listsResult, which may answer
 * from its last pass. While that result lacks detail, the query asks for loading, so that a
 * repeated call can return more. The settings, the result and the array are shared by all calls,
 * without a lock.
 */
#include "view3d/pointcloud/PC2PointSearch.h"

#include "model/RootObject.h"
#include "points/PointLoadHandler.h"
#include "view3d/pointcloud/ClippingBoxCollector.h"

namespace Yx3d {

// m_settings has to be declared before m_visibilityContext, whose initialiser reads the resolution
// and the distances from it.
PC2PointSearch::PC2PointSearch(SmartPtr<Yx::ScanPointOctDataBase> dataBase, SmartPtr<Yx::ModelContext> modelContext,
                               bool useConstructionTimeWorkspace)
    : m_modelContext(std::move(modelContext)), m_dataBase(std::move(dataBase)),
      m_useConstructionTimeWorkspace(useConstructionTimeWorkspace),
      m_clippingBoxCollector(make<ClippingBoxCollector>()), m_settings{.cameraToDataBase = {},
                                                                       .size = {640, 480},
                                                                       .extent = toRadians(74.0),
                                                                       .nearDistance = 0.2,
                                                                       .farDistance = 2000},
      m_visibilityContext(getResolution()[0], getResolution()[1], m_settings.extent, m_settings.nearDistance,
                          m_settings.farDistance, 0, true)
{
    const auto root = m_modelContext ? m_modelContext->root() : nullptr;
    m_clippingBoxCollector->setSubtreeRoot(root);
    m_clippingBoxCollector->addEventObserver(root);
}

// Defined here, where ClippingBoxCollector is a complete type; the header only declares it.
PC2PointSearch::~PC2PointSearch() = default;

void PC2PointSearch::activatePerspectiveCamera(double fieldOfView)
{
    m_settings.perspective = true;
    m_settings.extent = fieldOfView;
}

void PC2PointSearch::activateOrthographicCamera(double viewRangeInMeters)
{
    m_settings.perspective = false;
    // The extent is an angle in one mode and a width in metres in the other, so each switch
    // overwrites it. The copy keeps the last width for the getter even after a switch back to
    // perspective.
    m_settings.extent = m_orthographicViewRange = viewRangeInMeters;
}

void PC2PointSearch::setNearFar(double nearDistance, double farDistance)
{
    m_settings.nearDistance = nearDistance;
    m_settings.farDistance = farDistance;
}

void PC2PointSearch::getNearFar(double& nearDistance, double& farDistance) const
{
    nearDistance = m_settings.nearDistance;
    farDistance = m_settings.farDistance;
}

void PC2PointSearch::queryVisiblePoints(const Vec3d<double>& position, const Vec3d<double>& up,
                                        const Vec3d<double>& back, Point3dRGBA** points, size_t& count, bool& done)
{
    done = true;
    if (!m_dataBase || !m_dataBase->isPC2())
        return;

    const Mat4d<double> toGlobal = m_dataBase->getTrafoToGlobal();
    Mat4d<double> toDataBase =
        m_useConstructionTimeWorkspace ? m_dataBase->getConstructionTimeWorkspaceTrafoIn() : toGlobal;
    // Only holds for a transformation of rotation and translation; a scale would be inverted
    // wrongly.
    toDataBase.invertRigid();
    // The camera's axes apply first, then the way into the database. Only the x axis is normalised
    // here, so `up` and `back` must come as unit vectors at right angles.
    m_settings.cameraToDataBase = Mat4d<double>::fromAxes(up.cross(back).normalized(), up, back, position) * toDataBase;
    m_settings.clippingBoxes = m_clippingBoxCollector->getEnabledBoxesIn(toGlobal);
    m_settings.hiddenRevision = m_dataBase->getChunkedOctree()->hiddenRevision();
    m_listsResult.update(pc2_MultiplePointCloudsVisibilityResult::Form::Lists, m_settings, m_visibilityContext,
                         *m_dataBase->getPC2Octree());

    // The pass leaves its samples in several lists, but the caller gets one pointer and one count.
    // Clearing keeps the memory for the next query.
    m_resultPoints.clear();
    for (const auto& list : m_listsResult.getLists())
        m_resultPoints.insert(m_resultPoints.end(), list.begin(), list.end());
    count = m_resultPoints.size();
    *points = count > 0 ? m_resultPoints.data() : nullptr;
    done = !m_listsResult.lacksDetail();
    updatePointLoading(!done);
}

void PC2PointSearch::updatePointLoading(bool wanted)
{
    // The handler stays null when nothing is wanted or there is no model context, and then nothing
    // happens.
    if (const auto handler = wanted && m_modelContext ? m_modelContext->getPointLoadHandler() : nullptr) {
        handler->revalidate();
        handler->triggerLoadCycle();
    }
}

} // namespace Yx3d
