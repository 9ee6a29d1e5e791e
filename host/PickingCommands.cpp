#include "AlignmentDialog.h"
#include "Commands.h"

#include "model/AppInterface.h"
#include "model/Models.h"
#include "model/RootObject.h"
#include "view3d/grid/_3Grid.h"
#include "view3d/interaction/AlignmentHandler.h"
#include "view3d/interaction/PointAlignmentBehaviours.h"
#include "view3d/interaction/SurfaceActions.h"
#include "view3d/viewer/AllocScene.h"
#include "view3d/viewer/OglViewer.h"

#include <QApplication>

namespace Host {

using namespace Yx3d;

namespace {

/// A pick of three points on a surface for a `Behaviour` of those arguments. Each pick gets a behaviour of its own,
/// which keeps the points picked so far; `installing` would hand every pick the one that it holds.
template <class Behaviour, class... Args>
ViewCommand::Action pickTriangle(Args... args)
{
    return [=](ModelView& view) {
        installTemporary<PickTrianglePointsHandler>(
            view, std::shared_ptr<PickTrianglePointsBehaviour>(std::make_shared<Behaviour>(args...)));
    };
}

/// The pick places the view's grid, which shows from now on, so that the pick has a grid to place.
template <class Pick>
ViewCommand::Action withGridShown(Pick pick)
{
    return [=](ModelView& view) {
        {
            const AllocScene lock(&view.ogl(), AllocScene::getWriteContext());
            _3Grid::setDefaultInstanceVisible(&view.scene(), true);
        }
        pick(view);
    };
}

/// Moves the selected object, or the whole model, into a coordinate system that the user defines by picks: the
/// dialog asks which coordinates the first pick gets and which axes the picked directions become.
void alignByPoints(ModelView& view, bool withPlane)
{
    String refusal;
    const auto object = PointAlignment::target(refusal);
    if (!object) {
        if (const auto app = Yx::theApp())
            app->informUser(refusal);
        return;
    }
    // Each kind starts from what was asked of it the last time.
    static AlignmentRequest byTwo, byThree{.withPlane = true};
    AlignmentRequest& request = withPlane ? byThree : byTwo;
    AlignmentRequest asked = request;
    const auto started = [&] {
        try {
            PointAlignment::the().start(view, object, asked);
            request = asked;
            return true;
        } catch (const std::invalid_argument& refused) {
            if (const auto app = Yx::theApp())
                app->informUser(refused.what());
            return false;
        }
    };
    // A run without a window goes on with them as they are.
    if (!QApplication::instance()) {
        started();
        return;
    }
    // Settings that are refused are asked for again, as the user left them.
    while (askAlignmentSettings(asked, PointAlignment::nameOf(*object))) {
        if (started())
            return;
    }
}

ViewCommand commands[] = {
    {"View3d:AlignCamToPlaneNormal", LookAtSurface.threePoints,
     pickTriangle<DefineCamAlignmentTrianglePointBehaviour>()},
    {"View3d:AlignCamToPlaneNormalOneClick", LookAtSurface.oneClick,
     installing<PickPointHandler>(PickPointHandler::AlignCamToPlaneOneClick)},
    {"View3d:LevelViewObject", LevelOnSurface.threePoints, pickTriangle<AlignViewObjToPickedTriangleBehavior>(true)},
    {"View3d:LevelViewObjectOneClick", LevelOnSurface.oneClick,
     installing<PickPointHandler>(PickPointHandler::LevelViewObjectOneClick)},
    {"View3d:AttachGridToSurface", GridOnSurface.threePoints,
     withGridShown(pickTriangle<AttachDefaultGridToSurfacetBehaviour>())},
    {"View3d:AttachGridToSurfaceOneClick", GridOnSurface.oneClick,
     withGridShown(installing<PickPointHandler>(PickPointHandler::AttachGridToSurfaceOneClick))},
    {"View3d:CreateClippingBoxOnSurface", ClippingBoxOnSurface.threePoints,
     pickTriangle<CreateClippingBoxAttachedToSurfaceBehaviour>()},
    {"View3d:CreateClippingBoxOnSurfaceOneClick", ClippingBoxOnSurface.oneClick,
     installing<PickPointHandler>(PickPointHandler::CreateClippingBoxOneClick)},
    {"View3d:TwoPointAlignment", "Align by Two Points", [](ModelView& view) { alignByPoints(view, false); }},
    {"View3d:ThreePointAlignment", "Align by Three Points", [](ModelView& view) { alignByPoints(view, true); }},
    {"Host:UndoAlignment", "Undo Alignment", [](ModelView&) { PointAlignment::the().undo(); }, nullptr,
     [](ModelView&) { return PointAlignment::the().canUndo(); }},
};

} // namespace
} // namespace Host
