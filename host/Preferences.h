#pragma once

#include "model/AppInterface.h"
#include "view3d/embed/ModelView.h"

namespace Host::Preferences {

// How the user likes the views to draw: the application's numbered settings of effects and point sizes, and the
// occlusion shading, kept between runs in the program's settings file. Main thread.

/// Into the application's settings, before the first view opens. A stored value that is not one of the setting's is
/// passed over, and the setting keeps what it had.
void load(Yx::AppInterface& app);
/// Switches on what a new view does not take from the application's settings by itself: gap filling and occlusion.
void applyTo(Yx3d::ModelView& view);
/// Takes what the view shows now as the user's preferences, into the application's settings and the file.
void keepFrom(Yx3d::ModelView& view);

} // namespace Host::Preferences
