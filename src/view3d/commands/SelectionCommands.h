#pragma once

#include "model/Command.h"
#include "points/scan/PtReference.h"
#include "points/selection/PointSelection.h"
#include "view3d/Yx3d.h"

namespace Yx3d::Commands {

/// The formula that a job has as its input of that name, or null.
SmartPtr<Yx::PtSelectionFormula> getJobInputFormula(const Yx::JobObject* job, const String& name);
SmartPtr<Yx::PtSelectionFormula> getJobInputFormulaAt(const Yx::JobObject* job, unsigned index);
/// True when every scan that the input names is shown by the active view in the same state. An input that names
/// no scan matches any active view that shows scan points.
bool matchesActiveView(const SmartPtr<Yx::SpatialPointsInput>& pointsInput, const Yx::StateContext& context);

} // namespace Yx3d::Commands
