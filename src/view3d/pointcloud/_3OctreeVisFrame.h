#pragma once

#include "Renderer3D/Draw3dInfo.h"
#include "points/PtSelectionOctree.h"
#include "view3d/camera/Camera.h"
#include "view3d/pointcloud/_3OctreeVis.h"
#include "view3d/scene/_3Root.h"
#include "view3d/viewer/OglViewer.h"

namespace Yx3d {

/// What one `draw3d` works with, read once at its start.
struct _3OctreeVis::Frame {
    Frame(Draw3dInfo& info, OglViewer& viewer, _3Root& root, SortItems items);

    bool isRefinement() const { return info.getIdleDraw() != 0 && !info.isIdleStopped(); }
    bool isInterrupted() const { return info.getIdleDraw() != 0 && info.isIdleStopped(); }
    /// A grid lies in screen space and is good for one frame; lists can be kept while the others have their turn.
    bool drawsAsLists(const OctDBSortItem& item) const
    {
        return items.size() > 1 && item.dataBase->isPC2() && item.dataBase->isSpatialScan();
    }

    Draw3dInfo& info;
    iRender3D& renderer;
    OglViewer& viewer;
    _3Root& root;
    const SmartPtr<Camera> camera;
    const SmartPtr<Yx::VisibilityManager> visibility; ///< May be null.
    const ScanPointSettings settings;
    const SortItems items;
    const size_t chunkedCount;

    Mat4f modelToCamera;
    Mat4d<double> cameraToModel, modelToGlobal;
    SmartPtr<Yx::PtSelectionOctree> octreeSelection;
    uint8_t tomographLevel = OctreeVisibilityContext::NoAccumulation;
    std::vector<PointRaster::Layer> rasterLayers; ///< Drawn together, after the rest.
    int64_t drawnPoints = 0;
};

} // namespace Yx3d
