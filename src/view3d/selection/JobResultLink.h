#pragma once

#include "model/AttrContainer.h"
#include "view3d/Yx3d.h"

namespace Yx {
class JobObject;
class PtSelectionFormula;
} // namespace Yx

namespace Yx3d {

/// The object link that a job holds as its result, or null when it holds none or something else.
SmartPtr<Yx::AttrContainer> getJobResultLink(Yx::AttrContainer* job);
/// Replaces the job's result by an entry that holds `value`, or nothing when it is null.
void setJobResultLink(Yx::AttrContainer* job, const SmartPtr<Yx::AttrContainer>& value);
/// The formula of a volume selection job, whose volume `volume` a wrapper job hands it as its result.
SmartPtr<Yx::PtSelectionFormula> makeSelectionFormula(const SmartPtr<Yx::JobObject>& selection,
                                                      const SmartPtr<Yx::AttrContainer>& volume);

} // namespace Yx3d
