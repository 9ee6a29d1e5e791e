#include "model/Functors.h"

#include "base/Locks.h"
#include "base/Log.h"
#include "base/Threads.h"
#include "model/Action.h"
#include "model/AllocMain.h"
#include "model/Exception.h"
#include "model/Models.h"
#include "model/Timer.h"

#include <condition_variable>
#include <system_error>

namespace Yx {
namespace {

thread_local bool onFunctorThread = false;

/// Every functor thread of the process, and the UI queue. One mutex, so that SyncAll can wait for either.
struct Scheduler {
    std::mutex mutex;
    std::condition_variable changed;
    /// Awaited by SyncAll, and not.
    std::map<std::thread::id, std::thread> running, sessions;
    std::vector<std::thread> ended;
    std::deque<SmartPtr<GenericFunctor>> uiQueue;

    std::mutex wakeUpMutex;
    std::function<void()> wakeUp;

    /// Awaited work whose thread could not start. The functor threads that run take it on before they end.
    std::deque<std::function<void()>> waiting;

    /// Runs `work` on a thread of its own. Where none can start (under a limit of address space or of threads),
    /// awaited work goes on with the threads that there are, or on the caller's where there are none; a session,
    /// which would never give the caller back, is refused.
    void start(std::function<void()> work, FunctorThread::Awaited awaited)
    {
        joinEnded();
        std::unique_lock lock(mutex);
        try {
            std::thread thread([this, work]() mutable { runThenServeTheWaiting(std::exchange(work, nullptr)); });
            (awaited == FunctorThread::Awaited::Yes ? running : sessions).emplace(thread.get_id(), std::move(thread));
            return;
        } catch (const std::system_error& error) {
            const bool othersRun = !running.empty();
            if (othersRun && awaited == FunctorThread::Awaited::Yes)
                waiting.push_back(std::move(work));
            lock.unlock();
            tellThatNoThreadStarted(error, awaited);
            if (!othersRun && awaited == FunctorThread::Awaited::Yes)
                work();
        }
    }

    void runThenServeTheWaiting(std::function<void()> work)
    {
        setThreadName("functors");
        onFunctorThread = true;
        std::unique_lock lock(mutex);
        while (work) {
            lock.unlock();
            std::exchange(work, nullptr)();
            lock.lock();
            if (!waiting.empty()) {
                work = std::move(waiting.front());
                waiting.pop_front();
            }
        }
        const auto id = std::this_thread::get_id();
        if (auto awaited = running.extract(id))
            ended.push_back(std::move(awaited.mapped()));
        else // Nothing waits for a session to end, so nothing would be sure to join it: it lets go of itself.
            sessions.extract(id).mapped().detach();
        changed.notify_all();
    }

    /// Once a process: the first failure says what it costs, the later ones would only repeat it.
    static void tellThatNoThreadStarted(const std::system_error& error, FunctorThread::Awaited awaited)
    {
        if (awaited == FunctorThread::Awaited::No)
            throw Exception(Result::Failed, String("A task that runs on its own thread could not start: ") +
                                                error.what() + ". Less memory in use may let it start.");
        log(LogLevel::Error, String("A thread for background work could not start: ") + error.what());
        static std::once_flag told;
        std::call_once(told, [&] {
            ExceptionManager::addNewException(
                Result::Failed, String("A thread for background work could not start (") + error.what() +
                                    "), probably for want of memory. The work goes on on fewer threads, and the "
                                    "program may answer slowly meanwhile.");
        });
    }

    void joinEnded()
    {
        std::unique_lock lock(mutex);
        auto threads = std::exchange(ended, {});
        lock.unlock();
        std::ranges::for_each(threads, &std::thread::join);
    }

    SmartPtr<GenericFunctor> takeUiFunctor()
    {
        std::scoped_lock lock(mutex);
        if (uiQueue.empty())
            return nullptr;
        auto functor = std::move(uiQueue.front());
        uiQueue.pop_front();
        return functor;
    }

    /// Only what is there now: a functor that queues itself again must not starve the user interface.
    bool runUiQueue()
    {
        std::unique_lock lock(mutex);
        const size_t count = uiQueue.size();
        lock.unlock();
        for (size_t i = 0; i < count; ++i) {
            if (const auto functor = takeUiFunctor())
                functor->run();
        }
        return count > 0;
    }
};

Scheduler& scheduler()
{
    static auto& instance = *new Scheduler;
    return instance;
}

/// Delivers a notification again, and keeps all that it points to alive until then.
class ActionFunctor : public GenericFunctor {
public:
    ActionFunctor(const Notification& change, Observer& observer, Action* action)
        : m_change(change), m_observer(SmartPtr<Observer>::ifAlive(&observer)), m_action(action),
          m_source(SmartPtr<Observer>::ifAlive(change.source)), m_who(SmartPtr<Observer>::ifAlive(change.who)),
          m_container(SmartPtr<AttrContainer>::ifAlive(change.container))
    {
        // The attribute may already hold a later word, written by an observer that came first.
        if (const Message word = change.action != Message::None ? change.action : change.message; word != Message::None)
            m_sent = make<Attr<String>>(AttrStrings::key(word));
        else if (change.sent)
            m_sent = change.sent->duplicate();
        m_change.sent = m_sent;
        m_change.who = m_who;
        m_change.container = m_container;
    }

protected:
    void call() override
    {
        if (!m_observer || !m_source)
            return;
        // A state is read as it is now, or a late delivery would undo a newer change.
        std::optional<CachedAttributeInfo> staged;
        if (m_change.attribute && m_change.attribute->getRole() != AttrRole::State)
            staged.emplace(*m_change.attribute, *m_sent);

        if (m_action)
            m_action->exec(m_change, *m_observer);
        else
            m_observer->changedNotify(m_change);
    }

private:
    Notification m_change;
    SmartPtr<Observer> m_observer;
    SmartPtr<Action> m_action;
    SmartPtr<Observer> m_source, m_who;
    SmartPtr<AttrContainer> m_container;
    SmartPtr<Attribute> m_sent;
};

unsigned shortAddress(const GenericFunctor* functor)
{
    return static_cast<unsigned>(reinterpret_cast<uintptr_t>(functor));
}

void spawn(SmartPtr<GenericFunctor> functor, Here here, FunctorThread::Awaited awaited = FunctorThread::Awaited::Yes)
{
    log(LogLevel::Debug, String::printf("Spawning Functor %x to new thread.", shortAddress(functor)), here);
    make<FunctorThread>(awaited)->addFunctorToQueue(std::move(functor));
}

} // namespace

GenericFunctor::GenericFunctor() : m_context(Models::theContext()) {}

GenericFunctor::~GenericFunctor() = default;

void GenericFunctor::run()
{
    const CurrentModelScope current(m_context);
    try {
        call();
    } catch (const Exception& exception) {
        ExceptionManager::addException(exception);
    } catch (const LockingException& exception) {
        ExceptionManager::addNewException(exception.code, exception.what());
    } catch (const std::exception& exception) {
        ExceptionManager::addNewException(Result::Failed, exception.what());
    }
}

void FunctorThread::addFunctorToQueue(SmartPtr<GenericFunctor> functor)
{
    {
        std::scoped_lock lock(m_mutex);
        m_queue.push_back(std::move(functor));
        if (std::exchange(m_running, true))
            return;
    }
    // Outside the queue's lock: where no thread can start, the queue may be drained right here.
    scheduler().start([self = SmartPtr(this)] { self->drain(); }, m_awaited);
}

void FunctorThread::drain()
{
    for (;;) {
        SmartPtr<GenericFunctor> functor;
        {
            std::scoped_lock lock(m_mutex);
            m_running = !m_queue.empty();
            if (!m_running)
                return;
            functor = std::move(m_queue.front());
            m_queue.pop_front();
        }
        functor->run();
    }
}

void DelayedAppInterfaceOperations::delayOperation(SmartPtr<GenericFunctor> functor)
{
    {
        std::scoped_lock lock(scheduler().mutex);
        scheduler().uiQueue.push_back(std::move(functor));
        scheduler().changed.notify_all();
    }
    wakeUp();
}

bool DelayedAppInterfaceOperations::processPending()
{
    const bool ranFunctors = scheduler().runUiQueue();
    return Timer::fireDueTimers() || ranFunctors;
}

void DelayedAppInterfaceOperations::setWakeUp(std::function<void()> wakeUp)
{
    std::scoped_lock lock(scheduler().wakeUpMutex);
    scheduler().wakeUp = std::move(wakeUp);
}

void DelayedAppInterfaceOperations::wakeUp()
{
    std::scoped_lock lock(scheduler().wakeUpMutex);
    if (scheduler().wakeUp)
        scheduler().wakeUp();
}

void SyncAll()
{
    Scheduler& state = scheduler();
    const auto hasUiWork = [&] { return MainThreadIdContainer::isMainThread() && !state.uiQueue.empty(); };
    const BlockingWait wait;
    for (;;) {
        std::unique_lock lock(state.mutex);
        state.changed.wait(lock, [&] { return state.running.empty() || hasUiWork(); });
        if (!hasUiWork())
            break;
        lock.unlock();
        state.runUiQueue();
    }
    state.joinEnded();
}

FunctorThreadSync::~FunctorThreadSync()
{
    if (onFunctorThread || holdsModelLock())
        return;
    const auto context = Models::theContext();
    const auto thread = context ? context->getExecutionThread() : nullptr;
    if (m_waitForAll || !thread) {
        SyncAll();
        return;
    }
    // The model's thread runs its queue in order, so this marker runs after all that came before it. Meanwhile the
    // main thread serves its own queue, which that work may be waiting for.
    Scheduler& state = scheduler();
    bool reached = false;
    thread->addFunctorToQueue(make<FunctionPtrFunctor>([&] {
        std::scoped_lock lock(state.mutex);
        reached = true;
        state.changed.notify_all();
    }));
    const auto hasUiWork = [&] { return MainThreadIdContainer::isMainThread() && !state.uiQueue.empty(); };
    const BlockingWait wait;
    for (;;) {
        std::unique_lock lock(state.mutex);
        state.changed.wait(lock, [&] { return reached || hasUiWork(); });
        if (reached)
            return;
        lock.unlock();
        state.runUiQueue();
    }
}

void postToModelThread(SmartPtr<GenericFunctor> functor, Here here)
{
    const auto context = Models::theContext();
    const auto thread = context ? context->getExecutionThread() : nullptr;
    if (!thread)
        return spawn(std::move(functor), here);
    log(LogLevel::Debug, String::printf("Adding Functor %x to thread queue.", shortAddress(functor)), here);
    thread->addFunctorToQueue(std::move(functor));
}

void postToModelThread(std::function<void()> function, Here here)
{
    postToModelThread(make<FunctionPtrFunctor>(std::move(function)), here);
}

void postToUiThread(SmartPtr<GenericFunctor> functor, Here here)
{
    log(LogLevel::Debug, String::printf("Adding Functor %x to UI queue.", shortAddress(functor)), here);
    DelayedAppInterfaceOperations::delayOperation(std::move(functor));
}

void postToUiThread(std::function<void()> function, Here here)
{
    postToUiThread(make<FunctionPtrFunctor>(std::move(function)), here);
}

void spawnFunctorThread(std::function<void()> function, Here here)
{
    spawn(make<FunctionPtrFunctor>(std::move(function)), here);
}

void spawnSessionThread(std::function<void()> function, Here here)
{
    spawn(make<FunctionPtrFunctor>(std::move(function)), here, FunctorThread::Awaited::No);
}

void spawnFunctorThread(SmartPtr<GenericFunctor> functor, Here here)
{
    spawn(std::move(functor), here);
}

ExecReturn deferToModelThread(const Notification& change, Observer& observer, Action* action, Here here)
{
    postToModelThread(make<ActionFunctor>(change, observer, action), here);
    return ExecReturn::Done;
}

ExecReturn deferToUiThread(const Notification& change, Observer& observer, Action* action, Here here)
{
    postToUiThread(make<ActionFunctor>(change, observer, action), here);
    return ExecReturn::Done;
}

} // namespace Yx
