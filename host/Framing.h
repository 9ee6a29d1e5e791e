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

/// When the view shows nothing of the scene, because it lies wholly outside or is smaller than a pixel: a sentence that
/// says so and gives the scene's bounds in the model's coordinates, at which --look can aim.
std::optional<String> describeSceneOutOfSight(Yx3d::ModelView& view);

} // namespace Host
