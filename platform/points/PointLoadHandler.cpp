/*
 * Runs the loader's thread and carries requests and answers between it and the contexts. Callers
 * set flags under the state lock and notify; the thread wakes, asks the contexts what they want,
 * loads with neither lock held, then answers them. The context lock guards the list of contexts
 * and the loader's calls into them, the state lock the flags that waiters watch. Code that needs
 * both takes the context lock first, as removeContext does.
 */
#include "points/PointLoadHandler.h"

#include "base/SystemMemory.h"
#include "base/Threads.h"
#include "model/ModelContext.h"
#include "points/LoadCycle.h"
#include "points/PointLoadContext.h"

#include <utility>

namespace Yx {

/// A context as a cycle found it when it began.
struct PointLoadHandler::Customer {
    PointLoadContextBase* context;
    // Copied before the load, so that requests made while the cycle runs do not pass as answered
    // by it.
    int unanswered;
    LoadCycle::Octrees octrees;
    bool served = false;
    bool refused = false;
    bool refusedAnew = false;
};

SmartPtr<PointLoadHandler> ModelContext::getPointLoadHandler()
{
    return service<PointLoadHandler>();
}

PointLoadHandler::MemoryBudget PointLoadHandler::defaultMemoryBudget(const std::filesystem::path& systemRoot)
{
    // The lists, the raster, the grids and the heap's own waste come on top, and the machine has other work.
    constexpr uint64_t ShareOfMemory = 8;
    const uint64_t memory = usableMemory(systemRoot);
    // With 16 GiB an eighth is 2 GiB, which becomes the most; with 2 GiB it is only 256 MiB, so
    // the most stays at 512 MiB like the least.
    return {DefaultMemoryBudget, std::max(DefaultMemoryBudget, size_t(memory / ShareOfMemory))};
}

// The thread is the last member, so run() starts when all the others are set.
PointLoadHandler::PointLoadHandler()
    : m_leastBudget(defaultMemoryBudget().least), m_mostBudget(defaultMemoryBudget().most), m_thread([this] { run(); })
{}

PointLoadHandler::~PointLoadHandler()
{
    {
        std::scoped_lock lock(m_stateLock);
        // Set under the lock, or the thread could check the flag, miss the notification and sleep
        // on while the join waits.
        m_stopping = m_interrupt = true;
    }
    m_stateChanged.notify_all();
    m_thread.join();
}

void PointLoadHandler::revalidate()
{
    std::scoped_lock lock(m_stateLock);
    m_cycleDue = true;
    m_stateChanged.notify_all();
}

void PointLoadHandler::triggerLoadCycle()
{
    std::scoped_lock lock(m_stateLock);
    // m_serveAll stays set until a cycle takes it, so a revalidate() in between does not narrow
    // the request.
    m_cycleDue = m_serveAll = true;
    m_stateChanged.notify_all();
}

void PointLoadHandler::setMemoryBudget(MemoryBudget budget)
{
    m_leastBudget = std::min(budget.least, budget.most);
    m_mostBudget = budget.most;
    // Like a new camera, a new budget puts all that is loaded in question.
    cameraMoved();
    {
        std::scoped_lock lock(m_contextLock);
        for (PointLoadContextBase* context : m_contexts)
            context->endStall();
    }
    revalidate();
}

PointLoadHandler::MemoryBudget PointLoadHandler::getMemoryBudget() const
{
    return {m_leastBudget, m_mostBudget};
}

bool PointLoadHandler::isLoadingDone() const
{
    std::scoped_lock lock(m_stateLock);
    return m_done && isIdle();
}

bool PointLoadHandler::waitUntilIdle(std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_stateLock);
    return m_stateChanged.wait_for(lock, timeout, [this] { return isIdle(); });
}

void PointLoadHandler::addContext(PointLoadContextBase* context)
{
    std::scoped_lock lock(m_contextLock);
    if (std::ranges::count(m_contexts, context) == 0)
        m_contexts.push_back(context);
}

void PointLoadHandler::removeContext(PointLoadContextBase* context)
{
    // The loader holds this lock while it calls contexts, so taking it waits for a call under way.
    // A second removal finds nothing and starts no cycle.
    std::scoped_lock lock(m_contextLock);
    if (std::erase(m_contexts, context) > 0)
        revalidate();
}

void PointLoadHandler::cameraMoved()
{
    m_cameraTick = pc2_Octree::nextTick();
}

void PointLoadHandler::pause()
{
    std::unique_lock lock(m_stateLock);
    ++m_pauses;
    m_interrupt = true;
    // Waits for the load alone, not for the whole cycle: the rest takes the context lock and calls
    // contexts, which could be waiting for something that the caller holds.
    m_stateChanged.wait(lock, [this] { return !m_loading; });
}

void PointLoadHandler::resume()
{
    std::scoped_lock lock(m_stateLock);
    // Pauses nest: after two, the first resume leaves one, and the interrupt stays on until the
    // second.
    m_interrupt = --m_pauses > 0;
    m_cycleDue = true;
    m_stateChanged.notify_all();
}

void PointLoadHandler::run()
{
    setThreadName("Point loader");
    std::unique_lock lock(m_stateLock);
    while (true) {
        m_stateChanged.wait(lock, [this] { return m_stopping || (m_cycleDue && m_pauses == 0); });
        if (m_stopping)
            return;
        const bool serveAll = std::exchange(m_serveAll, false);
        // Cleared before the cycle and not after it, so that a request arriving meanwhile sets it
        // again and gets a cycle of its own.
        m_cycleDue = false;
        m_cycleRunning = true;

        // The cycle takes this lock itself, in setLoading() and revalidate(), and it is not
        // recursive.
        lock.unlock();
        const bool done = runCycle(serveAll);
        lock.lock();

        m_cycleRunning = false;
        m_done = done;
        m_timesDone += m_done && isIdle();
        m_stateChanged.notify_all();
    }
}

bool PointLoadHandler::runCycle(bool serveAll)
{
    std::vector<Customer> customers = askContexts();
    LoadCycle::Octrees wanted;
    for (const Customer& customer : customers)
        wanted.insert(customer.octrees.begin(), customer.octrees.end());

    LoadCycle cycle(getMemoryBudget(), m_cameraTick);
    setLoading(true);
    const bool complete = cycle.serve(serveAll ? nullptr : &wanted, m_interrupt);
    setLoading(false);
    // An interrupted cycle answers nobody, so the views' counts stand for the next one. As run()
    // has already cleared the flags, the same kind of cycle must be asked for again.
    if (!complete) {
        serveAll ? triggerLoadCycle() : revalidate();
        return false;
    }

    for (Customer& customer : customers) {
        customer.served = cycle.hasServed(customer.octrees);
        // A context that wants no octree counts as refused; otherwise its requests would stay open
        // and the loading would never be done.
        customer.refused = customer.octrees.empty() || cycle.couldNotServe(customer.octrees);
        customer.refusedAnew = cycle.hasRefusedAnew(customer.octrees);
    }
    return answerContexts(customers);
}

void PointLoadHandler::setLoading(bool loading)
{
    std::scoped_lock lock(m_stateLock);
    m_loading = loading;
    m_stateChanged.notify_all();
}

std::vector<PointLoadHandler::Customer> PointLoadHandler::askContexts()
{
    std::vector<Customer> customers;
    std::scoped_lock lock(m_contextLock);
    for (PointLoadContextBase* context : m_contexts) {
        Customer customer{context, context->m_unanswered};
        PointLoadPreferenceVisitor visitor;
        if (context->isContextEnabled()) {
            for (const auto& dataBase : context->getRelevantDataBases()) {
                PointLoadAdvice advice{dataBase};
                context->runLoadPreferenceVisitor(&visitor, &advice);
            }
        }
        for (const auto& dataBase : visitor.wanted)
            customer.octrees.insert(dataBase->getChunkedOctree().get());
        customers.push_back(std::move(customer));
    }
    return customers;
}

bool PointLoadHandler::answerContexts(const std::vector<Customer>& customers)
{
    bool done = true;
    std::scoped_lock lock(m_contextLock);
    for (const Customer& customer : customers) {
        // The context may have been unregistered during the load, so its pointer is only compared
        // until it is found in the list.
        if (std::ranges::count(m_contexts, customer.context) == 0)
            continue;
        PointLoadContextBase& context = *customer.context;
        // endStall() adds one to m_unanswered when it ends a stall, and the same one is added here
        // to be taken off below. A stalled context with a count of 0 goes to 1, has 1 answered, is
        // woken and is back at 0.
        const int answered = customer.unanswered + (customer.served && context.endStall());
        if (customer.refused)
            context.m_stalled = context.m_refinementRequested.load();
        context.m_refusals += customer.refusedAnew;
        // A stalled view would only ask for the same again, but it draws once more what it has after a new refusal.
        // One that found nothing refused had its requests served by an earlier cycle, while its pass was still running.
        const bool wake = (context.havePC2LoadRequests() && answered > 0) || customer.refusedAnew;
        done = done && !context.havePC2LoadRequests();
        // The count is left as it is, so the cycle that starts when the last block ends still
        // finds requests to answer.
        if (wake && m_updateBlocks > 0)
            continue;
        // Lowered before the call, so that a view that draws at once does not find itself still
        // waiting.
        context.m_unanswered -= answered;
        if (wake)
            context.updateView();
    }
    return done;
}

PausePointLoading::PausePointLoading(PointLoadHandler* handler) : m_handler(handler)
{
    if (m_handler)
        m_handler->pause();
}

PausePointLoading::~PausePointLoading()
{
    if (m_handler)
        m_handler->resume();
}

BlockPointLoadingRenderUpdates::BlockPointLoadingRenderUpdates(PointLoadHandler* handler) : m_handler(handler)
{
    if (m_handler)
        ++m_handler->m_updateBlocks;
}

BlockPointLoadingRenderUpdates::~BlockPointLoadingRenderUpdates()
{
    if (m_handler && --m_handler->m_updateBlocks == 0)
        m_handler->revalidate();
}

PointLoadDoneHandler::PointLoadDoneHandler(PointLoadHandler* handler) : m_handler(handler)
{
    std::scoped_lock lock(m_handler->m_stateLock);
    // Only a finish after this one counts, even if the loader is done already. The handler must
    // not be null here.
    m_timesDone = m_handler->m_timesDone;
}

bool PointLoadDoneHandler::waitForNextChangeToLoadingDone(unsigned long timeoutMs, unsigned long quietMs)
{
    using namespace std::chrono;
    // "For ever" is given as the largest number, which the clock could not add.
    const auto deadline = steady_clock::now() + milliseconds(std::min<unsigned long>(timeoutMs, UINT32_MAX));
    PointLoadHandler& handler = *m_handler;
    // The same test as isLoadingDone(), which would lock m_stateLock a second time.
    const auto isDone = [&] { return handler.m_done && handler.isIdle(); };

    std::unique_lock lock(handler.m_stateLock);
    while (handler.m_stateChanged.wait_until(lock, deadline,
                                             [&] { return isDone() && handler.m_timesDone > m_timesDone; })) {
        m_timesDone = handler.m_timesDone;
        // False means that the loader stayed done for the whole quiet time. If it got busy, the
        // loop waits for a later finish. The deadline does not cut this wait short.
        if (!handler.m_stateChanged.wait_for(lock, milliseconds(quietMs), [&] { return !isDone(); }))
            return true;
    }
    return false;
}

} // namespace Yx
