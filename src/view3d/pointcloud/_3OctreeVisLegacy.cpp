// How the octree display draws legacy databases, leaf by leaf.

#include "model/AppInterface.h"
#include "model/Models.h"
#include "points/scan/ScanDataRepository.h"
#include "view3d/pointcloud/_3OctreeVisFrame.h"

namespace Yx3d {

/// The group is in model coordinates.
void _3OctreeVis::updateVisibilityFilter(const Frame& frame)
{
    m_visibilityFilter.removeAllFilters();
    if (const auto repository = Yx::ScanDataRepository::of(Yx::Models::theContext()))
        m_visibilityFilter.addFilter(repository->getOctreeVisFilter());

    if (const auto boxes = m_clippingBoxCollector->getEnabledBoxesIn(frame.modelToGlobal); !boxes.empty()) {
        const auto clipping = make<Yx::OctMultipleOrientedClippingBoxVisFilter>();
        for (const Yx::OrientedClippingBox& box : boxes)
            clipping->addClippingBox(box);
        m_visibilityFilter.addFilter(clipping);
    }

    Yx::ViewFrustum frustum = frame.camera->getViewFrustum();
    frustum.transform(Mat4f(frame.cameraToModel));
    m_visibilityFilter.addFilter(make<Yx::OctFrustumVisibilityFilter>(frustum));
}

} // namespace Yx3d
