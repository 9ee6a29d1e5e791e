/*
 * Turns a layer on in the visibility manager for new views and then in that of each open canvas
 * viewer, and does nothing without a current model.
 */
#include "view3d/viewer/ShowLayer.h"

#include "model/Models.h"
#include "view3d/viewer/OglViewer.h"

namespace Yx3d {

void showLayerInEveryView(Yx::ObjName layer)
{
    const auto model = Yx::Models::theContext();
    if (!model)
        return;
    const auto id = model->getLayerManager().getID(layer);
    const auto showIn = [id](Yx::VisibilityManager& manager) {
        manager.setVisibility(id, true);
        manager.setModelsVisible(true);
    };
    if (const auto forNewViews = model->getVisibilityManager3d())
        showIn(*forNewViews);
    for (const auto& viewer : Yx::BaseViewer::getViewerList()) {
        const auto canvas = dynamicCast<Yx::CanvasViewer>(viewer);
        if (!canvas)
            continue;
        showIn(*canvas->getVisibilityManager());
        canvas->refresh();
        // A canvas without a 3D view has no scene to update and is finished with the refresh.
        if (const auto view = OglViewer::of(viewer))
            view->updateScene(canvas->getVisibilityManager());
    }
}

} // namespace Yx3d
