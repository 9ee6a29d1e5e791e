#include "Commands.h"

#include "model/Models.h"
#include "model/RootObject.h"
#include "view3d/grid/_3Grid.h"
#include "view3d/interaction/AlignmentHandler.h"
#include "view3d/interaction/PointAlignmentBehaviours.h"
#include "view3d/interaction/SurfaceActions.h"
#include "view3d/viewer/AllocScene.h"
#include "view3d/viewer/OglViewer.h"

namespace Host {

using namespace Yx3d;

namespace {

template <class Handler, class... Args>
void installTemporary(ModelView& view, Args... args)
{
    const auto handler = make<Handler>(args...);
    handler->setTemporary(true);
    view.setEventHandler(handler);
}

/// A pick of three points on a surface, for the behaviour.
template <class Behaviour>
void pickTriangle(ModelView& view)
{
    installTemporary<PickTrianglePointsHandler>(
        view, std::shared_ptr<PickTrianglePointsBehaviour>(std::make_shared<Behaviour>()));
}

void pickOneClick(ModelView& view, PickPointHandler::PickPtHandlerBehaviour mode)
{
    installTemporary<PickPointHandler>(view, mode);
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

/// Defines a coordinate system whose origin is at 0 and whose x axis (and y axis) the picks give, for the model's
/// root. The handler reports each step to the host.
template <class Behaviour>
void alignByPoints(ModelView& view, bool withPlane)
{
    const auto handler = make<AlignmentHandler>(std::make_shared<Behaviour>());
    handler->setTemporary(true);
    view.makeActive();
    view.setEventHandler(handler);
    AlignmentHandlerBehaviour::Settings settings{
        {"Object", Yx::Models::theRoot()->getUuid().toString()}, {"x", "0"}, {"y", "0"}, {"z", "0"}, {"step", "0"}};
    if (withPlane) {
        settings["axis1"] = "px";
        settings["axis2"] = "py";
    } else {
        settings["axis"] = "px";
    }
    handler->configure(settings, view.ogl());
}

ViewCommand commands[] = {
    {"View3d:AlignCamToPlaneNormal", "Look at Surface (3 Points)",
     pickTriangle<DefineCamAlignmentTrianglePointBehaviour>},
    {"View3d:AlignCamToPlaneNormalOneClick", "Look at Surface",
     [](ModelView& view) { pickOneClick(view, PickPointHandler::AlignCamToPlaneOneClick); }},
    {"View3d:LevelViewObject", "Level on Surface (3 Points)",
     [](ModelView& view) {
         installTemporary<PickTrianglePointsHandler>(view,
                                                     std::shared_ptr<PickTrianglePointsBehaviour>(
                                                         std::make_shared<AlignViewObjToPickedTriangleBehavior>(true)));
     }},
    {"View3d:LevelViewObjectOneClick", "Level on Surface",
     [](ModelView& view) { pickOneClick(view, PickPointHandler::LevelViewObjectOneClick); }},
    {"View3d:AttachGridToSurface", "Grid on Surface (3 Points)",
     withGridShown(pickTriangle<AttachDefaultGridToSurfacetBehaviour>)},
    {"View3d:AttachGridToSurfaceOneClick", "Grid on Surface",
     withGridShown([](ModelView& view) { pickOneClick(view, PickPointHandler::AttachGridToSurfaceOneClick); })},
    {"View3d:CreateClippingBoxOnSurface", "Clipping Box on Surface (3 Points)",
     pickTriangle<CreateClippingBoxAttachedToSurfaceBehaviour>},
    {"View3d:CreateClippingBoxOnSurfaceOneClick", "Clipping Box on Surface",
     [](ModelView& view) { pickOneClick(view, PickPointHandler::CreateClippingBoxOneClick); }},
    {"View3d:TwoPointAlignment", "Align by Two Points",
     [](ModelView& view) { alignByPoints<TwoPointsAlignmentBehaviour>(view, false); }},
    {"View3d:ThreePointAlignment", "Align by Three Points",
     [](ModelView& view) { alignByPoints<ThreePointsAlignmentBehaviour>(view, true); }},
};

} // namespace
} // namespace Host
