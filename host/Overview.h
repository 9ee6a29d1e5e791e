#pragma once

#include "view3d/embed/ModelView.h"

// What makes a view serve as an overview map. UI thread.

namespace Host {

bool showsOverlays(Yx3d::ModelView& view);
/// The direction cube, the view-all button and the scale bar. They run their commands on the input viewer as they are
/// made, so the view then shows everything from above.
void showOverlays(Yx3d::ModelView& view, bool shown);

/// A following view keeps its rotation centre on the camera of whichever other view is active.
bool isFollowing(const Yx3d::ModelView& view);
void setFollowing(Yx3d::ModelView& view, bool following);
/// Lets following views hear of this view's camera.
void offerAsLeader(Yx3d::ModelView& view);

} // namespace Host
