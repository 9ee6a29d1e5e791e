/*
 * Builds the picture buttons of an overview map and ties each to an "Overview:" command. Two
 * helpers turn a name prefix into picture names, one for the faces of the direction cube and one
 * for the two-state buttons. The cube's parent makes the five faces, places them around the top
 * one and activates that one last. After that, a pressed face releases its siblings and then lets
 * its base class run the command.
 */
#include "view3d/viewer/overlay/OverviewOverlays.h"

namespace Yx3d {
namespace {

using CommandParams = CommandOverlayImage::Params;
using Alignment = OverlayImage::POSITION_ALIGNMENT;

CommandParams getDefaultParams(const String& prefix, const String& command)
{
    return {{.pictures = {prefix + "_ACTIVATED", prefix + "_DEACTIVATED", prefix + "_HOVER"},
             .alignment = OverlayImage::BOTTOM_LEFT,
             .borderSize = 0},
            command};
}

/// In the names of these pictures, "ACTIVATED" means under the mouse.
OverlayImage::Params buttonParams(const String& prefix, const String& offSuffix, Alignment alignment, Vec2i position,
                                  OverlayImage::OPERATION_STATE state)
{
    // The order counts: on and off without the mouse, then on and off under it. The second one for
    // the grid is "ID_OVERLAY_GRID_DEACTIVATED_OFF".
    const String plain = prefix + "_DEACTIVATED", hovered = prefix + "_ACTIVATED";
    return {.pictures = {plain, plain + offSuffix, hovered, hovered + offSuffix},
            .alignment = alignment,
            .position = position,
            .operationState = state};
}

} // namespace

CommandParams CamDirOverlay::getTopParams()
{
    return getDefaultParams("ID_OVERLAY_CUBE_TOP", "Overview:SetCamDirMode#Top");
}

CommandParams CamDirOverlay::getLeftParams()
{
    return getDefaultParams("ID_OVERLAY_CUBE_LEFT", "Overview:SetCamDirMode#Left");
}

CommandParams CamDirOverlay::getRightParams()
{
    return getDefaultParams("ID_OVERLAY_CUBE_RIGHT", "Overview:SetCamDirMode#Right");
}

CommandParams CamDirOverlay::getBackParams()
{
    return getDefaultParams("ID_OVERLAY_CUBE_BACK", "Overview:SetCamDirMode#Back");
}

CommandParams CamDirOverlay::getFrontParams()
{
    return getDefaultParams("ID_OVERLAY_CUBE_FRONT", "Overview:SetCamDirMode#Front");
}

void CamDirOverlay::executeImagePressed()
{
    // Pressing the active face changes nothing, so a press cannot leave the cube without an active
    // face.
    if (getOperationState() == ACTIVATED)
        return;
    // First, because the command may draw a whole flight before it returns.
    deactivateSiblings();
    Base::executeImagePressed();
}

OverviewCameraDirectionModeOverlay::OverviewCameraDirectionModeOverlay(POSITION_ALIGNMENT alignment, Vec2i position)
    : OverlayImage({.maxAlpha = Params().minAlpha, .alignment = alignment, .position = position})
{
    initChildren();
}

void OverviewCameraDirectionModeOverlay::initChildren()
{
    const auto top = make<CamDirOverlay>(CamDirOverlay::getTopParams());
    const auto left = make<CamDirOverlay>(CamDirOverlay::getLeftParams());
    const auto right = make<CamDirOverlay>(CamDirOverlay::getRightParams());
    const auto back = make<CamDirOverlay>(CamDirOverlay::getBackParams());
    const auto front = make<CamDirOverlay>(CamDirOverlay::getFrontParams());

    // All faces have one size. They stand around the top one on two slanted axes.
    const auto [width, height] = top->getSize();
    setInternalImageSize({3 * width, 3 * height});
    const auto place = [this](OverlayImage* face, int x, int y) {
        // Positions count from inside this overlay's own border, which the internal image size
        // leaves out.
        face->setAlignmentPosition({x + getBorderSize(), y + getBorderSize()});
        addChild(face);
    };
    // Moves front and back a little further out. Faces of 40 by 40 give top (40, 40), left (0,
    // 50), right (80, 30), front (18, 8) and back (62, 72), so opposite faces stay symmetrical
    // about the top one.
    constexpr int Gap = 2;
    place(top, width, height);
    place(left, 0, height + height / 4);
    place(right, 2 * width, height - height / 4);
    place(front, width / 2 - Gap, height / 4 - Gap);
    place(back, width + width / 2 + Gap, height + 3 * height / 4 + Gap);

    top->changeOperationState(ACTIVATED);
}

OverviewGridOverlay::OverviewGridOverlay(POSITION_ALIGNMENT alignment, Vec2i position)
    : CommandOverlayImage({buttonParams("ID_OVERLAY_GRID", "_OFF", alignment, position, DEACTIVATED),
                           "Overview:ShowGrid", "Overview:HideGrid"})
{}

// The command of the active state comes first: this button starts ACTIVATED with FollowMe, the
// grid DEACTIVATED with HideGrid.
OverviewNavigationModeOverlay::OverviewNavigationModeOverlay(POSITION_ALIGNMENT alignment, Vec2i position)
    : CommandOverlayImage({buttonParams("ID_OVERLAY_LOCK", "_OFF", alignment, position, ACTIVATED),
                           "Overview:SetNavigationMode#FollowMe", "Overview:SetNavigationMode#Navigate"})
{}

// Both states share one command and, with an empty suffix, the same pictures, so each state acts
// and looks alike.
OverviewViewAllOverlay::OverviewViewAllOverlay(POSITION_ALIGNMENT alignment, Vec2i position)
    : CommandOverlayImage({buttonParams("ID_OVERLAY_ZOOM_ALL", "", alignment, position, DEACTIVATED),
                           "Overview:ViewAll", "Overview:ViewAll"})
{}

} // namespace Yx3d
