/*
 * Changes how the camera moves by replacing the view's event handler, and reads the current mode
 * back from the type of its navigation handler. No mode is stored here, so the toggles and the
 * table's state checks ask the view afresh. Each action in the table is wrapped to focus the view
 * once it has run.
 */
#include "Commands.h"
#include "ViewWidget.h"

#include "model/AppInterface.h"
#include "view3d/interaction/CameraHandlers.h"
#include "view3d/interaction/PickPointHandler.h"
#include "view3d/viewer/OglViewer.h"

namespace Host {

using namespace Yx3d;

namespace {

int modeOf(const ModelView& view)
{
    const auto handler = view.getNavigationHandler();
    return handler ? handler->getType() : HandlerType::None;
}

bool isExamining(ModelView& view)
{
    // The combined type counts as examining and not as flying, so toggleFlying installs the flying
    // handler from there.
    return modeOf(view) == HandlerType::Examining || modeOf(view) == HandlerType::ExaminingAndFlying;
}

bool isFlying(ModelView& view)
{
    return modeOf(view) == HandlerType::Flying;
}

bool isWalking(ModelView& view)
{
    return modeOf(view) == HandlerType::Walking;
}

bool mayMove(ModelView& view)
{
    return Base3dHandler::isFreeViewer(&view);
}

/// A rotation centre that the user has chosen stays.
void examine(ModelView& view)
{
    using Settings = Yx::NavigationSettings;
    if (Yx::theApp()->navigation().get(Settings::RotationCenterMode) == Settings::SetByHand)
        view.setEventHandler(make<CameraExaminingHandler>());
    else
        view.installDefaultHandler();
}

void toggleFlying(ModelView& view)
{
    if (isFlying(view))
        view.installDefaultHandler();
    else
        view.setEventHandler(make<CameraFlyingHandler>());
}

void toggleWalking(ModelView& view)
{
    // Leaving walking leads to flying, not to the default handler as in toggleFlying, and returns
    // before the walk preparation below.
    if (isWalking(view))
        return view.setEventHandler(make<CameraFlyingHandler>());
    view.setEventHandler(make<CameraWalkingHandler>());
    view.ogl().getNavigationCtrl()->prepareWalkMode();
}

/// A way of moving takes keys, which the view then has, wherever the user clicked before.
ViewCommand::Action withKeys(ViewCommand::Action start)
{
    // The closure owns the action, because it runs long after this call has returned.
    return [start = std::move(start)](ModelView& view) {
        start(view);
        ViewWidget::focus(view);
    };
}

ViewCommand commands[] = {
    {"View3d:Examine", "Examine", withKeys(examine), isExamining},
    {"View3d:ToggleNavigationMode", "Fly", withKeys(toggleFlying), isFlying, mayMove},
    {"View3d:ToggleWalkMode", "Walk", withKeys(toggleWalking), isWalking, mayMove},
    {"View3d:CameraAttachToPt", "Fly to Point",
     withKeys(installing<PickPointHandler>(PickPointHandler::SetCameraPosToPt)), nullptr, mayMove},
};

} // namespace
} // namespace Host
