/*
 * Runs the modes in which one press on a drawn surface supplies a point. The handler chooses its
 * behaviour once, from the purpose it is built with. A press is searched for in the depths around
 * it; a hit goes to the subclass and ends the mode, while a miss only explains itself and leaves
 * the mode waiting. The behaviour keeps a plain pointer to its handler, which the handler's
 * destructor clears.
 */
#include "view3d/interaction/PickPointHandler.h"

#include "model/AppInterface.h"
#include "view3d/Strings.h"
#include "view3d/camera/Camera.h"
#include "view3d/interaction/ClickedPoint.h"
#include "view3d/interaction/NothingThere.h"
#include "view3d/interaction/PlacementBehaviours.h"
#include "view3d/interaction/SurfaceActions.h"
#include "view3d/viewer/DepthBufferSelector.h"
#include "view3d/viewer/OglViewer.h"
#include "window/Keys.h"

namespace Yx3d {

void PickPointBehaviour::requestDeletion() const
{
    // Null once the handler has detached itself; the request is then dropped, as that handler is
    // already going.
    if (m_handler)
        m_handler->requestDeletion();
}

bool PickPointBehaviour::processKeyUp(unsigned key)
{
    if (key == Yx::Key::Escape)
        requestDeletion();
    return false;
}

void PickPointBehaviour::processLButtonDown(unsigned, Vec2i point)
{
    if (!m_viewer)
        return;
    // The point that a measurement takes, looked for further from the click than a measurement does: a rotation
    // point or the grid's place need not lie exactly under the cursor.
    if (const auto picked = surfacePointInViewAt(*m_viewer, point, DepthBufferSelector::RADIUS_LARGE)) {
        // The subclass acts first, while the handler is still in place; the request comes after
        // it.
        processPoint(*picked);
        requestDeletion();
    } else {
        tellNothingThere();
    }
    m_viewer->update(true);
}

void PickPointBehaviour::tellNothingThere() const
{
    // The prompt is "Title: what to do; Escape ends."
    const std::string prompted = prompt().utf8();
    // The first ": " splits title from instruction. With "Fly: click; Escape ends." the colon is
    // at 3, so the first five characters, "Fly: ", are kept, then come the reason, "; " and
    // "click; Escape ends." A prompt without ": " shows nothing.
    const size_t colon = prompted.find(": ");
    if (colon == std::string::npos)
        return;
    Yx::StatusBar{String(prompted.substr(0, colon + 2)) + whyNothingIsThere() + "; " +
                  String(prompted.substr(colon + 2))};
}

String SetRotationPtBehaviour::prompt() const
{
    return toolPrompt(StringId::RotationPointStart);
}

void SetRotationPtBehaviour::processPoint(const Vec3f& point)
{
    if (isSmartHandlerActive())
        animateLookAtPoint(point);
    else
        m_viewer->setRotationPointManually(point);
}

String SetCameraPosToPtBehaviour::prompt() const
{
    return toolPrompt(StringId::FlyToPointStart);
}

void SetCameraPosToPtBehaviour::processPoint(const Vec3f& point)
{
    if (const auto current = camera())
        current->flyToPoint(point);
}

PickPointHandler::PickPointHandler(PickPtHandlerBehaviour purpose) : ManipulatingHandler(HandlerType::PickPoint)
{
    switch (purpose) {
    case SetRotationPt: setLeftMouseButtonBehaviour(std::make_shared<SetRotationPtBehaviour>(*this)); break;
    case SetPosDefaultGrid: setLeftMouseButtonBehaviour(std::make_shared<SetPosDefaultGridBehaviour>(*this)); break;
    case SetCameraPosToPt: setLeftMouseButtonBehaviour(std::make_shared<SetCameraPosToPtBehaviour>(*this)); break;
    case AlignCamToPlaneOneClick:
        setLeftMouseButtonBehaviour(std::make_shared<DefineCamAlignmentTrianglePointOneClickBehaviour>(*this));
        break;
    case AttachGridToSurfaceOneClick:
        setLeftMouseButtonBehaviour(std::make_shared<AttachDefaultGridToSurfaceOneClickBehaviour>(*this));
        break;
    case CreateClippingBoxOneClick:
        setLeftMouseButtonBehaviour(std::make_shared<CreateClippingBoxAttachedToSurfaceOneClickBehaviour>(*this));
        break;
    case LevelViewObjectOneClick: {
        auto level = std::make_shared<AlignViewObjToPickedPointOneClickBehavior>(*this);
        // Set through the concrete type and before the move, which leaves this pointer empty.
        level->alignNormalDirection = true;
        setLeftMouseButtonBehaviour(std::move(level));
        break;
    }
    }
}

PickPointHandler::~PickPointHandler()
{
    // The behaviour is shared and may outlive the handler. The cast gives null for a handler
    // without a behaviour, which then has nothing to detach.
    if (auto* behaviour = dynamic_cast<PickPointBehaviour*>(getLeftMouseButtonBehaviour()))
        behaviour->detachHandler();
}

bool PickPointHandler::OnKillFocus()
{
    // Called for its effects alone; its result does not count. The viewer must be known before it
    // is asked about support.
    ManipulatingHandler::OnKillFocus();
    return Yx::BaseViewer::isKnownViewer(getViewer()) && isViewerSupported(getViewer());
}

} // namespace Yx3d
