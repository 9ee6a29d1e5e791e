/*
 * Runs a fit from the request to its place in the model, and later measures it anew. Updating
 * first loads missing scan grids with no lock held, then takes the model lock, lets the adjuster
 * move the object, and either keeps the statistics or files the reason for the failure at the
 * root. The points near the fitted surface are kept in m_points, written when the object has been
 * fitted and read when the deviation is measured again. A request for the properties dialog goes
 * to the UI thread and is served with the model lock given up.
 */
#include "view3d/fitting/_3ObjectFit.h"

#include "base/Threads.h"
#include "fits/ObjectFits.h"
#include "fits/SurfaceDeviation.h"
#include "model/AllocMain.h"
#include "model/DlgBase.h"
#include "model/Functors.h"
#include "model/Models.h"
#include "model/RootObject.h"
#include "points/scan/PtSetObject.h"
#include "view3d/fitting/Adjust_object_to_points.h"
#include "view3d/pointcloud/_3PointSet.h"
#include "view3d/scene/ManipulatorRegistry.h"
#include "view3d/scene/_3Transform.h"

namespace Yx3d {
namespace {

/// Why a fit failed, as a sentence for the user; empty where the code says enough.
String whyFitFailed(Result code, bool withScans)
{
    // calcObjectParam returns Missing both for no point sets and for no object, so `withScans`
    // picks the sentence; with both absent, the scans are named.
    switch (code) {
    case Result::Missing: return withScans ? "There is no object to fit." : "There are no scans to fit the object to.";
    case Result::NoView: return "The object is not shown in the view.";
    case Result::NoScan: return "The scans shown have no points that the fit can read.";
    case Result::NoTriangles: return "The object has no triangles within the fit's limit, nor shapes, to fit.";
    case Result::OutOfRange: return "No scan point lies within the fit's maximum distance of the object.";
    case Result::Failed: return "The fit was stopped before it paired any scan point with the object.";
    default: return {};
    }
}

/// A scan that a view draws from its database has no grid in memory, and the fit reads the grid. It can only be read
/// with no lock held; one that cannot be read leaves its view without points for the fit, which then says so.
void loadGridsOf(const std::vector<_3PointSet*>& pointSets)
{
    // The test covers locks of callers further up as well, so updating under such a lock goes
    // ahead with only the grids already in memory.
    if (Yx::holdsModelLock())
        return;
    for (const _3PointSet* pointSet : pointSets) {
        // Null entries and point sets with a reference object at 0 are passed over.
        const auto scan = pointSet && !pointSet->getRefObject(0)
                              ? dynamicCast<Yx::PtSetObject>(pointSet->getCorrespondingYXObject())
                              : nullptr;
        if (scan && !scan->isLoaded() && scan->canReadGrid())
            scan->load();
    }
}

} // namespace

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
    // The lock has to go before updateFit, because loadGridsOf does nothing while one is held.
    lock.release();
    return fit->updateFit(pointSets, std::move(object));
}

bool _3ObjectFit::updateFit(const std::vector<_3PointSet*>& pointSets, SmartPtr<_3Transform> object)
{
    // Must come before the lock on the next line, or no grid would be loaded.
    loadGridsOf(pointSets);
    const Yx::AllocMain lock;
    const auto root = Yx::Models::theRoot();
    if (!root || !checkUpdateFit(object))
        return false;
    const UpdateScope updating(*this);
    const auto counterpart = object ? object->getCorrespondingYXObject() : nullptr;

    // A failure marks the fit as poor and is filed at the root. A severe one ends here, so a new
    // fit is never hung below the object; a warning goes on and the fit still becomes active.
    if (const Result code = calcObjectParam(pointSets, object); code != Result::Ok) {
        set(State, get(State) | Yx::FitState::Poor);
        Yx::ObjectFitException failure(code, {}, whyFitFailed(code, !pointSets.empty()));
        // A fit fresh from createFitTo has no parent yet, so its failure carries no path.
        if (const Yx::Object* parent = getParent())
            failure.setInfo(parent->inqObjPath());
        root->addException(failure);
        if (isSevere(code))
            return false;
    }
    // Fitting again finds the fit already among the children, and adding it once more would list
    // it twice.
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
    if (!object->find3Root())
        return Result::NoView;
    const auto adjuster = make<Adjust_object_to_points>();
    // A fit that paired no scan point with the object has fitted nothing, and keeps nothing: its distances of 0 would
    // read as a perfect fit.
    const bool hasSurface = adjuster->set_data(this, object, pointSets);
    // The order of the checks decides what the user is told: missing scan points are reported
    // ahead of a missing surface, and both ahead of points that are too far away.
    if (adjuster->getNumSelectedPoints() == 0)
        return Result::NoScan;
    if (!hasSurface)
        return Result::NoTriangles;
    if (adjuster->getNumKeptPoints() == 0)
        return Result::OutOfRange;
    // Taken before adjust() so that the move can be recorded as a step from here to the new
    // placement; an unchanged placement records no step.
    const Mat4d<double> before = adjuster->getPlacement();
    adjuster->adjust();
    // Points in reach before the adjustment may still end up unpaired. Leaving here also keeps the
    // divisions below from a count of 0.
    if (adjuster->getNumPoints() == 0)
        return adjuster->wasCancelled() ? Result::Failed : Result::OutOfRange;
    // The move is a manipulation of the object, which the undo of manipulations takes back.
    if (const Mat4d<double>& after = adjuster->get_transform_to_adjust_object(); after != before) {
        const Yx::AllocMain lock;
        recordManipulationStep(*object, before, after);
    }

    VaryStatistics statistics;
    statistics.numPoints = adjuster->getNumPoints();
    const auto count = double(statistics.numPoints);
    // Two points at distances 3 and 4 give sums of 7 and 25, so a mean of 3.5 and an rms of about
    // 3.54.
    statistics.meanDistance = adjuster->getSumDistance() / count;
    statistics.rmsDistance = std::sqrt(adjuster->getSumDist2() / count);
    setObjectParam({}, &statistics);
    return Result::Ok;
}

std::optional<Yx::ObjectFit::VaryStatistics> _3ObjectFit::measureAgain()
{
    std::shared_ptr<const Yx::PointsNear> points;
    Yx::SurfaceDistance distance;
    SmartPtr<Yx::Object> top;
    {
        // Everything the measurement needs is gathered in this block, and the measuring runs after
        // its lock is gone. The shared pointers keep points and root alive even if fittedHere
        // replaces m_points meanwhile.
        const Yx::AllocMain lock;
        const Yx::Object* object = getParent();
        points = m_points;
        distance = object ? Yx::distanceToSurfaceOf(*object) : nullptr;
        top = findRoot();
    }
    if (!points || !distance || !top)
        return std::nullopt;
    return Yx::measureDeviation(*points, distance, *top);
}

void _3ObjectFit::fittedHere()
{
    const Yx::Object* object = getParent();
    const SmartPtr<Yx::Object> top = findRoot();
    // Depends on the fit having a parent and a root. Without them the old points are dropped, and
    // measureAgain then has nothing to measure.
    m_points = object && top ? Yx::PointsNear::of(*object, get(MaxPointDist), *top) : nullptr;
}

std::vector<SmartPtr<Yx::Object>> _3ObjectFit::measuredScans() const
{
    const SmartPtr<Yx::Object> top = findRoot();
    return top ? Yx::scansBelow(*top) : std::vector<SmartPtr<Yx::Object>>{};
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
        // The dialog is created and shown within this scope, while the lock is out of the way. If
        // none can be created, the change still goes on to the base class.
        const Yx::ReleaseAllocMain released(lock);
        if (const auto dialog = Yx::DlgBase::create(getPropertiesDialog())) {
            dialog->setObject(this);
            dialog->showWindow();
        }
    }
    lock.release();
    return Base::changedNotify(change);
}

} // namespace Yx3d
