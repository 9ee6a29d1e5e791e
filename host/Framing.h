#pragma once

#include "Options.h"
#include "view3d/embed/ModelView.h"

namespace Host {

/// Fills the view with everything that it shows, looking along `direction` if there is one.
void viewAll(Yx3d::ModelView& view, std::optional<Vec3f> direction, bool animate);
/// The camera has not changed since then.
bool isFramed(Yx3d::ModelView& view);

/// Gives a new view its first camera: the wanted one, or else one that shows everything.
void aimCamera(Yx3d::ModelView& view, const std::optional<Look>& look);

float distanceToCenter(const Yx3d::Camera& camera);

} // namespace Host
