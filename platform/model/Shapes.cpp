#include "model/Shapes.h"

#include "model/AllocMain.h"
#include "model/RootObject.h"

#include <climits>

namespace Yx {

static constexpr const char* LikeSurfaceName = "LikeSurface";
/// Where files of earlier versions keep whether a fit is active.
static constexpr const char* OldActiveName = "Active";

std::vector<Uuid> MeasureObject::getPointScans() const
{
    std::vector<Uuid> scans;
    for (const String& uuid : get(PointScans))
        scans.push_back(Uuid::fromString(uuid));
    return scans;
}

void MeasureObject::setObjectLikeSurface(Object& object, bool likeSurface)
{
    // An attribute that is there stays: another thread may be reading it.
    if (!object.findAttribute<bool>(LikeSurfaceName))
        object.addAttribute(LikeSurfaceName, make<Attr<bool>>());
    object.findAttribute<bool>(LikeSurfaceName)->setValue(likeSurface);
}

bool MeasureObject::isObjectLikeSurface(const Object& object)
{
    const auto* mark = object.findAttribute<bool>(LikeSurfaceName);
    return mark && mark->get();
}

ObjectList MeasureObject::getMeasuredObjects() const
{
    RootObject* root = findRoot();
    ObjectList objects;
    for (const String& uuid : get(MeasuredObjects))
        objects.push_back(root ? root->findObject(Uuid::fromString(uuid)) : nullptr);
    return objects;
}

SmartPtr<ObjectFit> ObjectFit::getActiveIn(const Object* object)
{
    for (const auto& child : object ? object->getChildren() : ObjectList()) {
        if (auto fit = dynamicCast<ObjectFit>(child); fit && fit->isActive())
            return fit;
    }
    return nullptr;
}

void ObjectFit::setActive(bool active)
{
    const AllocMain lock;
    if (active) {
        for (const auto& sibling : getParent() ? getParent()->getChildren() : ObjectList()) {
            if (auto fit = dynamicCast<ObjectFit>(sibling); fit && fit != this && fit->isActive()) {
                fit->storeActive(false);
                fit->attr(State).touch({.who = fit});
            }
        }
    }
    storeActive(active);
    attr(State).touch({.who = this});
}

void ObjectFit::storeActive(bool active)
{
    const int state = get(State);
    attr(State).store(active ? state | FitState::Active : state & ~FitState::Active);
    // What an older file held stays true, so that it is not taken over again.
    if (auto* old = findAttribute<bool>(OldActiveName))
        old->store(active);
}

void ObjectFit::setObjectParam(const VaryParEntries& parameters, const VaryStatistics* statistics)
{
    m_parameters = parameters;
    m_statistics = statistics ? *statistics : VaryStatistics();
    set(UsedPoints, int(std::min<uint64_t>(m_statistics.numPoints, INT_MAX)));
}

int ObjectFit::evalAttr(Token token) const
{
    const auto gradeOfDistance = [](double distance) {
        return distance <= Grades::GoodDistance   ? FitState::Good
               : distance <= Grades::FairDistance ? FitState::Fair
                                                  : FitState::Poor;
    };
    switch (token) {
    case UsedPoints: {
        const int points = get(UsedPoints);
        return points >= Grades::GoodPoints   ? FitState::Good
               : points >= Grades::FairPoints ? FitState::Fair
                                              : FitState::Poor;
    }
    case MeanDistance: return gradeOfDistance(get(MeanDistance));
    case RmsDistance: return gradeOfDistance(get(RmsDistance));
    default: return 0;
    }
}

void ObjectFit::updateState()
{
    const int kept = get(State) & FitState::Active;
    set(State, kept | FitState::Fitted | evalAttr(RmsDistance));
}

bool ObjectFit::checkUpdateFit(const Object* /*object*/) const
{
    return !m_updating;
}

void ObjectFit::initRead()
{
    Base::initRead();
    // Older files keep it in an attribute of its own, which is now a custom one.
    if (const auto* active = findAttribute<bool>(OldActiveName))
        storeActive(active->get());
}

} // namespace Yx
