/*
 * Reads and writes the object link that a job carries as its result, and uses a wrapper job with
 * such a link to feed a volume into a selection formula.
 */
#include "view3d/selection/JobResultLink.h"

#include "points/selection/Jobs.h"
#include "points/selection/PointSelection.h"

namespace Yx3d {

SmartPtr<Yx::AttrContainer> getJobResultLink(Yx::AttrContainer* job)
{
    Yx::AttrContainer* inOut = job ? job->getField(Yx::JobObject::InOut) : nullptr;
    if (!inOut)
        return nullptr;
    const Yx::Token token = inOut->getFieldToken(Yx::JobObjectInOut::RESULT_NAME);
    // The result's field is found in two steps: RESULT_NAME yields a token, and the token names
    // the entry whose Value is the link.
    Yx::AttrContainer* entry = token != Yx::NoToken ? inOut->getField(token) : nullptr;
    Yx::AttrContainer* link = entry ? entry->getField(Yx::JobResultEntry::Value) : nullptr;
    return isA<Yx::ObjectLinkAttrContainer>(link) ? SmartPtr<Yx::AttrContainer>(link) : nullptr;
}

void setJobResultLink(Yx::AttrContainer* job, const SmartPtr<Yx::AttrContainer>& value)
{
    // A container that is not a JobObject, or a null one, is left as it is.
    if (auto* wrapper = dynamicCast<Yx::JobObject>(job))
        wrapper->setResultLink(value);
}

SmartPtr<Yx::PtSelectionFormula> makeSelectionFormula(const SmartPtr<Yx::JobObject>& selection,
                                                      const SmartPtr<Yx::AttrContainer>& volume)
{
    const auto wrapper = make<Yx::ResultWrapperJob>();
    setJobResultLink(wrapper.get(), volume);
    selection->setPermanentInput(0, wrapper, 1);
    auto formula = make<Yx::PtSelectionFormula>();
    formula->setPermanentInput(0, selection, 0);
    return formula;
}

} // namespace Yx3d
