#include "view3d/interaction/PickPointHandler.h"

#include "view3d/camera/Camera.h"
#include "view3d/interaction/PlacementBehaviours.h"
#include "view3d/viewer/OglViewer.h"
#include "window/Keys.h"

namespace Yx3d {

bool PickPointBehaviour::processKeyUp(unsigned key)
{
    if (key == Yx::Key::Escape)
        m_handler.requestDeletion();
    return false;
}

void PickPointBehaviour::processLButtonDown(unsigned, Vec2i point)
{
    if (const auto surface = convertPixelCoordTo3DCoord(point)) {
        processPoint(*surface);
        m_handler.requestDeletion();
        m_viewer->update(true);
    }
}

void SetRotationPtBehaviour::processPoint(const Vec3f& point)
{
    if (isSmartHandlerActive())
        animateLookAtPoint(point);
    else
        m_viewer->setRotationPointManually(point);
}

void SetCameraPosToPtBehaviour::processPoint(const Vec3f& point)
{
    if (const auto current = camera())
        current->flyToPoint(point);
}

PickPointHandler::PickPointHandler(PickPtHandlerBehaviour purpose) : ManipulatingHandler(HandlerType::PickPoint)
{
    // TODO(interaction): the picks that align the view and attach a clipping box.
    if (purpose == SetRotationPt)
        setLeftMouseButtonBehaviour(std::make_shared<SetRotationPtBehaviour>(*this));
    else if (purpose == SetPosDefaultGrid)
        setLeftMouseButtonBehaviour(std::make_shared<SetPosDefaultGridBehaviour>(*this));
    else if (purpose == SetCameraPosToPt)
        setLeftMouseButtonBehaviour(std::make_shared<SetCameraPosToPtBehaviour>(*this));
}

bool PickPointHandler::OnKillFocus()
{
    return Yx::BaseViewer::isKnownViewer(getViewer()) && isViewerSupported(getViewer());
}

} // namespace Yx3d
