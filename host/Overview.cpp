/*
 * Keeps following views centred on the camera of the active view, and puts the overview overlays
 * on a view or takes them off. A camera change reaches a LeaderWatch, which posts a task to the UI
 * thread; if that camera belongs to the active view, follow() passes its global position to
 * centerOn() for each view in the followers set.
 */
#include "Overview.h"

#include "model/Functors.h"
#include "view3d/camera/Camera.h"
#include "view3d/camera/CameraObserver.h"
#include "view3d/scene/_3Root.h"
#include "view3d/viewer/OglViewer.h"
#include "view3d/viewer/overlay/OverlayImagesManager.h"
#include "view3d/viewer/overlay/OverviewOverlays.h"
#include "view3d/viewer/overlay/ScaleOverlay.h"

#include <set>

namespace Host {

using namespace Yx3d;

namespace {

/// Only ever compared. A view is taken out before it closes.
std::set<const ModelView*> followers;

void centerOn(ModelView& view, const Vec3d<double>& globalPosition)
{
    // Views may have different translations, so positions travel between them in global doubles.
    // Subtracting before narrowing to float keeps the small digits: 500012.25 less 500000 gives
    // 12.25.
    const Vec3f center(globalPosition - view.scene().getParentTranslation());
    const auto camera = view.camera();
    const AllocCamera lock(camera);
    // Shifts the camera by as much as the centre moves, which keeps its distance and direction.
    // With the camera at (0,0,50), the old centre at the origin and the new one at (10,0,2), it
    // goes to (10,0,52). This must precede setRotCenter, or the difference would be zero.
    camera->setCamPos(camera->getCamPos() + center - camera->getRotCenter());
    camera->setRotCenter(center);
    view.ogl().update(true);
}

void follow(const ModelView& leader)
{
    const Vec3d<double> position = leader.scene().getParentTranslation() + Vec3d<double>(leader.scene().getCamPos());
    for (const auto& viewer : Yx::BaseViewer::getViewerList()) {
        if (const auto view = dynamicCast<ModelView>(viewer); view && view != &leader && isFollowing(*view))
            centerOn(*view, position);
    }
}

// Holds no view: which one leads is decided when the posted task runs, and the captured SmartPtr
// keeps the camera alive until then.
class LeaderWatch : public CameraObserver {
    Yx::ExecReturn onCameraTrafoChanged(Camera* camera, const Mat4f&) override
    {
        Yx::postToUiThread([moved = SmartPtr(camera)] {
            const auto active = dynamicCast<ModelView>(Yx::BaseViewer::getActiveViewer());
            // A follower's own camera stops here while another view is active, so moving followers
            // does not set off a further round.
            if (active && active->ogl().getSceneCamera() == moved)
                follow(*active);
        });
        return Yx::ExecReturn::Done;
    }
};

} // namespace

bool showsOverlays(ModelView& view)
{
    return !view.ogl().getOverlays().empty();
}

void showOverlays(ModelView& view, bool shown)
{
    OglViewer& ogl = view.ogl();
    // Clearing first means that showing twice leaves one set. It removes whatever overlays the
    // view has, not just those added below.
    ogl.getOverlays().clear();
    if (!shown)
        return;
    ogl.addOverlay(make<OverviewCameraDirectionModeOverlay>(OverlayImage::TOP_LEFT, Vec2i(6, -88)));
    ogl.addOverlay(make<OverviewViewAllOverlay>(OverlayImage::TOP_LEFT, Vec2i(30, -126)));
    ogl.addOverlay(make<ScaleOverlay>(Vec2i(200, 36), Vec2i(-216, 6), OverlayImage::BOTTOM_RIGHT));
}

bool isFollowing(const ModelView& view)
{
    return followers.contains(&view);
}

void setFollowing(ModelView& view, bool following)
{
    if (!following) {
        followers.erase(&view);
        return;
    }
    // Inserted before follow() runs, since that moves only views already in the set.
    followers.insert(&view);
    for (const auto& viewer : Yx::BaseViewer::getViewerList()) {
        // Centres the view at once on the first other ModelView in the list, without waiting for a
        // camera to move. With no other, it stays where it is.
        if (const auto other = dynamicCast<ModelView>(viewer); other && other != &view)
            return follow(*other);
    }
}

void offerAsLeader(ModelView& view)
{
    view.ogl().addCameraObserver(make<LeaderWatch>());
}

} // namespace Host
