#pragma once

#include "view3d/viewer/overlay/OverlayImage.h"

// The buttons of an overview map. They only run the "Overview:" commands, which are the host's; making one runs the
// command of its first state.

namespace Yx3d {

/// One face of the direction cube. Pressing it releases the others.
class CamDirOverlay : public CommandOverlayImage {
    KW_CLASS(CamDirOverlay, CommandOverlayImage)
public:
    using CommandOverlayImage::CommandOverlayImage;

    static Params getTopParams();
    static Params getLeftParams();
    static Params getRightParams();
    static Params getBackParams();
    static Params getFrontParams();

protected:
    void executeImagePressed() override;
};

/// The five faces, of which the top one starts pressed.
class OverviewCameraDirectionModeOverlay : public OverlayImage {
    KW_CLASS(OverviewCameraDirectionModeOverlay, OverlayImage)
public:
    explicit OverviewCameraDirectionModeOverlay(POSITION_ALIGNMENT alignment = BOTTOM_LEFT, Vec2i position = {});

private:
    void initChildren();
};

/// Starts with the grid hidden.
class OverviewGridOverlay : public CommandOverlayImage {
    KW_CLASS(OverviewGridOverlay, CommandOverlayImage)
public:
    explicit OverviewGridOverlay(POSITION_ALIGNMENT alignment = TOP_LEFT, Vec2i position = DefaultPosition);
};

/// Switches between following another view, with which it starts, and navigating freely.
class OverviewNavigationModeOverlay : public CommandOverlayImage {
    KW_CLASS(OverviewNavigationModeOverlay, CommandOverlayImage)
public:
    explicit OverviewNavigationModeOverlay(POSITION_ALIGNMENT alignment = TOP_LEFT, Vec2i position = DefaultPosition);
};

class OverviewViewAllOverlay : public CommandOverlayImage {
    KW_CLASS(OverviewViewAllOverlay, CommandOverlayImage)
public:
    explicit OverviewViewAllOverlay(POSITION_ALIGNMENT alignment = TOP_LEFT, Vec2i position = DefaultPosition);
};

} // namespace Yx3d
