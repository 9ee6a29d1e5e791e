#include "view3d/fitting/_3ObjectFit.h"

#include "base/Threads.h"
#include "model/AllocMain.h"
#include "model/DlgBase.h"
#include "model/Functors.h"
#include "model/Models.h"
#include "model/RootObject.h"
#include "view3d/fitting/Adjust_object_to_points.h"
#include "view3d/scene/_3Transform.h"

namespace Yx3d {

SmartPtr<Yx::Object> _3ObjectFit::checkCreateObject(const String& className)
{
    return className == "_3ObjectFit" ? SmartPtr<Yx::Object>(new _3ObjectFit) : nullptr;
}

bool _3ObjectFit::createFitTo(const std::vector<_3PointSet*>& pointSets, SmartPtr<_3Transform> object)
{
    Yx::AllocMain lock;
    if (pointSets.empty() || !Yx::Models::theRoot() || !object)
        return false;
    const auto fit = make<_3ObjectFit>();
    lock.release();
    return fit->updateFit(pointSets, std::move(object));
}

bool _3ObjectFit::updateFit(const std::vector<_3PointSet*>& pointSets, SmartPtr<_3Transform> object)
{
    const Yx::AllocMain lock;
    const auto root = Yx::Models::theRoot();
    if (!root || !checkUpdateFit(object))
        return false;
    const UpdateScope updating(*this);
    const auto counterpart = object ? object->getCorrespondingYXObject() : nullptr;

    if (const Result code = calcObjectParam(pointSets, object); code != Result::Ok) {
        set(State, get(State) | Yx::FitState::Poor);
        Yx::ObjectFitException failure(code);
        if (const Yx::Object* parent = getParent())
            failure.setInfo(parent->inqObjPath());
        root->addException(failure);
        if (isSevere(code))
            return false;
    }
    const auto isThis = [this](const SmartPtr<Yx::Object>& child) { return child == this; };
    if (counterpart && std::ranges::none_of(counterpart->getChildren(), isThis))
        counterpart->addChild(this);
    updateState();
    setActive(true);
    return true;
}

Result _3ObjectFit::calcObjectParam(const std::vector<_3PointSet*>& pointSets, _3Transform* object)
{
    if (pointSets.empty() || !object)
        return Result::Missing;
    const auto adjuster = make<Adjust_object_to_points>();
    // An object without a surface, or without points, is left as it is, and that is no failure.
    if (adjuster->set_data(this, object, pointSets)) {
        adjuster->adjust();
        VaryStatistics statistics;
        statistics.numPoints = adjuster->getNumPoints();
        const auto count = double(statistics.numPoints);
        statistics.meanDistance = count > 0 ? adjuster->getSumDistance() / count : adjuster->getSumDistance();
        statistics.rmsDistance = count > 0 ? std::sqrt(adjuster->getSumDist2() / count) : adjuster->getSumDist2();
        setObjectParam({}, &statistics);
    }
    return Result::Ok;
}

Yx::ExecReturn _3ObjectFit::changedNotify(const Yx::Notification& change)
{
    const bool opensDialog =
        change.container == this && change.token == ActionAttr &&
        (change.action == Yx::Message::OpenProperties || change.action == Yx::Message::OpenFitProperties);
    if (!opensDialog)
        return Base::changedNotify(change);

    Yx::AllocMain lock;
    // Whoever holds the lock further up may be waiting for the UI thread, which the dialog needs.
    if (!MainThreadIdContainer::isMainThread() || lock.isHeldFurtherUp())
        return Yx::deferToUiThread(change, *this);
    {
        const Yx::ReleaseAllocMain released(lock);
        if (const auto dialog = Yx::DlgBase::create("_3DlgObjectFitProperties")) {
            dialog->setObject(this);
            dialog->showWindow();
        }
    }
    lock.release();
    return Base::changedNotify(change);
}

} // namespace Yx3d
