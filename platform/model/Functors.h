#pragma once

#include "model/Observer.h"

#include <deque>
#include <functional>
#include <mutex>
#include <source_location>

namespace Yx {

class Action;
class ModelContext;

/// A piece of work for another thread. It runs with the model that was current when it was made.
class GenericFunctor : public BaseNode {
    KW_CLASS(GenericFunctor, BaseNode)
public:
    GenericFunctor();
    ~GenericFunctor() override;

    /// Calls `call`. An exception ends the functor, not the thread, and is reported.
    void run();

protected:
    virtual void call() = 0;

private:
    SmartPtr<ModelContext> m_context;
};

class FunctionPtrFunctor : public GenericFunctor {
    KW_CLASS(FunctionPtrFunctor, GenericFunctor)
public:
    explicit FunctionPtrFunctor(std::function<void()> function) : m_function(std::move(function)) {}

protected:
    void call() override { m_function(); }

private:
    std::function<void()> m_function;
};

/// Runs functors in order, on a thread that exists while there are any. Nobody needs to keep it.
class FunctorThread : public BaseNode {
    KW_CLASS(FunctorThread, BaseNode)
public:
    /// Whether SyncAll waits for the thread. Work that runs until it is asked to end, such as a headset's render
    /// loop, is not awaited, or SyncAll would wait for ever; whoever asks it to end waits for it.
    enum class Awaited { Yes, No };

    explicit FunctorThread(Awaited awaited = Awaited::Yes) : m_awaited(awaited) {}

    void addFunctorToQueue(SmartPtr<GenericFunctor> functor);

private:
    void drain();

    const Awaited m_awaited;
    std::mutex m_mutex;
    std::deque<SmartPtr<GenericFunctor>> m_queue;
    bool m_running = false;
};

/// The queue of the thread that runs the user interface.
struct DelayedAppInterfaceOperations {
    /// Any thread.
    static void delayOperation(SmartPtr<GenericFunctor> functor);
    /// Runs what is queued now, and the timers that are due. May be re-entered. True when anything ran.
    static bool processPending();
    /// `wakeUp` is called, on any thread, when there is a reason to call `processPending` or to ask for the next
    /// timer again. It must only post an event.
    static void setWakeUp(std::function<void()> wakeUp);
    static void wakeUp();
};

/// Waits until every functor thread that is awaited has ended and been joined. On the main thread it serves the UI
/// queue meanwhile, and until that is empty too. Call it without any lock, and not from a functor thread.
void SyncAll();

using Here = std::source_location;

/// Queues on the current model's execution thread, or on a new thread when it has none.
void postToModelThread(SmartPtr<GenericFunctor> functor, Here here = Here::current());
void postToModelThread(std::function<void()> function, Here here = Here::current());
void postToUiThread(SmartPtr<GenericFunctor> functor, Here here = Here::current());
void postToUiThread(std::function<void()> function, Here here = Here::current());
/// For long work that must not hold up the model's queue.
void spawnFunctorThread(std::function<void()> function, Here here = Here::current());
/// For work that runs until it is asked to end; SyncAll does not wait for it (FunctorThread::Awaited::No).
void spawnSessionThread(std::function<void()> function, Here here = Here::current());
void spawnFunctorThread(SmartPtr<GenericFunctor> functor, Here here = Here::current());

/// Lets work that the scope's thread puts off to the model's thread finish before the scope ends: the destructor waits
/// until everything queued there by then has run. It waits only where that cannot deadlock, that is on a thread that
/// is not the model's own and by then holds no model lock.
class FunctorThreadSync {
public:
    /// With `waitForAll`, the destructor waits for every functor thread, as SyncAll does.
    explicit FunctorThreadSync(bool waitForAll = false) : m_waitForAll(waitForAll) {}
    FunctorThreadSync(const FunctorThreadSync&) = delete;
    ~FunctorThreadSync();

private:
    const bool m_waitForAll;
};

/// Deliver a notification to a counted observer again, later, with the word, value and info that it has now; through
/// `action` when one is given. A handler that may not go on returns what they return:
///
///     AllocMain lock;
///     if (lock.isHeldFurtherUp())
///         return deferToModelThread(change, *this);
ExecReturn deferToModelThread(const Notification& change, Observer& observer, Action* action = nullptr,
                              Here here = Here::current());
ExecReturn deferToUiThread(const Notification& change, Observer& observer, Action* action = nullptr,
                           Here here = Here::current());

} // namespace Yx
