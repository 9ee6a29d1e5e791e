#include "points/PointLoadContext.h"

#include "points/PointLoadHandler.h"
#include "points/ShownLevels.h"

namespace Yx {

void PointLoadBehaviorBase::advise(PointLoadAdvice& advice) const
{
    advice.wanted = advice.dataBase && advice.dataBase->isPC2();
}

void PointLoadPreferenceVisitor::visit(const PointLoadBehaviorBase& behavior, PointLoadAdvice& advice)
{
    behavior.advise(advice);
    if (advice.wanted)
        wanted.insert(advice.dataBase);
}

PointLoadContextBase::PointLoadContextBase(PointLoadHandler* handler)
    : m_handler(handler), m_behavior(make<PointLoadBehaviorBase>())
{}

PointLoadContextBase::~PointLoadContextBase()
{
    unregisterContext();
}

void PointLoadContextBase::registerContext()
{
    if (m_handler)
        m_handler->addContext(this);
}

void PointLoadContextBase::unregisterContext()
{
    if (m_handler)
        m_handler->removeContext(this);
}

void PointLoadContextBase::setContextEnabled(bool enabled)
{
    if (m_enabled.exchange(enabled) == enabled)
        return;
    endStall();
    if (m_handler)
        m_handler->revalidate();
}

bool PointLoadContextBase::endStall()
{
    const bool wasStalled = m_stalled.exchange(false);
    m_unanswered += wasStalled;
    return wasStalled;
}

void PointLoadContextBase::setLoadBehavior(PointLoadBehaviorBase* behavior)
{
    std::scoped_lock lock(m_behaviorLock);
    m_behavior = behavior;
}

bool PointLoadContextBase::isDataBaseRelevant(SmartPtr<ScanPointOctDataBase>) const
{
    return true;
}

int PointLoadContextBase::runLoadPreferenceVisitor(PointLoadPreferenceVisitor* visitor, PointLoadAdvice* advice)
{
    std::scoped_lock lock(m_behaviorLock);
    if (m_behavior && visitor && advice)
        visitor->visit(*m_behavior, *advice);
    return 0;
}

void PointLoadContextBase::setPC2RefinementRequested(bool requested)
{
    const bool wasRequested = m_refinementRequested.exchange(requested);
    if (requested)
        ++m_unanswered;
    else
        m_stalled = false;
    // The end of the requests is news too: the cycle that it starts finds the loading done. A frame that lets go of
    // what an earlier one showed (a scan hidden, a camera that moved away) may leave room for a view that sleeps until
    // there is some, and that asks for nothing more meanwhile.
    const uint64_t timesLetGo = ShownLevels::timesLetGo();
    const bool letGo = m_timesLetGo.exchange(timesLetGo) != timesLetGo;
    if (m_handler && (requested || wasRequested || letGo))
        m_handler->revalidate();
}

void ViewerPointLoadContext::cameraStateChanged(const PointLoadCameraState&)
{
    if (PointLoadHandler* handler = getPointLoadHandler())
        handler->cameraMoved();
}

} // namespace Yx
