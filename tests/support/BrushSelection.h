#pragma once

#include "geometry/SelectionVolumes.h"
#include "points/selection/Jobs.h"
#include "points/selection/PointSelection.h"

namespace Yx {

/// A selection of what lies within `radius` of a point, as a brush stroke that begins and ends there makes it.
inline SmartPtr<PtSelectionFormula> formulaAround(const Vec3d<double>& center, float radius)
{
    BrushSelectionPath path(radius);
    path.addPathPoint(Vec3f(center));
    path.addPathPoint(Vec3f(center));
    auto wrapper = make<ResultWrapperJob>();
    wrapper->setResultLink(createAttributes(path));
    auto job = make<Path3dSelectionJob>();
    job->setPermanentInput(0, wrapper, 1);
    auto formula = make<PtSelectionFormula>();
    formula->setPermanentInput(0, job, 0);
    return formula;
}

} // namespace Yx
