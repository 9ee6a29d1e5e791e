/*
 * Keeps the links between subjects and observers and carries notifications along them. A link is
 * one shared record that stands in two lists, the subject's and the observer's, and a single mutex
 * guards the records and lists of all objects. `dispatch` and `vet` walk a snapshot of the links
 * and pin one observer at a time, so reactions run without that mutex. `BlockUpdateObservers`
 * gathers pairs of source and copy per thread, and links the copies when the outermost scope ends.
 */
#include "model/Observer.h"

#include "model/Action.h"
#include "model/LinkLock.h"

#include <algorithm>
#include <unordered_map>

namespace Yx {

using detail::linkMutex;
using detail::Pinned;

// One mutex for all objects, because cutting a link changes the lists at both ends. Constant
// initialization makes it usable from constructors of other static objects.
std::mutex& detail::linkMutex()
{
    static constinit std::mutex mutex;
    return mutex;
}

/// Shared, so that a notification in progress sees from a null observer that the link was broken meanwhile.
struct Observer::Link {
    // Not owning. Both pointers become null together, in `cut`.
    Observer* subject;
    Observer* observer;
    int priority;
    Token reaction;

    void pinObserver(Pinned<Observer>& pinned) const
    {
        // The pointer may be cut on another thread, so it is read and pinned in one step under the
        // mutex.
        std::scoped_lock lock(linkMutex());
        pinned.pin(observer);
    }

    // Takes the pointer by value: callers pass an element of the very list that is erased from,
    // and the link must outlive its removal from both lists. The caller holds the mutex.
    static void cut(std::shared_ptr<Link> link);
};

struct Observer::Links {
    using List = std::vector<std::shared_ptr<Link>>;

    List observers; ///< By priority, then by age.
    List subjects;

    /// Searches from the back: trees are taken down in reverse.
    static void erase(List& list, const std::shared_ptr<Link>& link)
    {
        // The base of a reverse iterator lies one past its element: for b in a, b, c it points to
        // c, hence the step back. The link must be in the list.
        list.erase(std::find(list.rbegin(), list.rend(), link).base() - 1);
    }

    /// The links from `subject` to `observer`, found from the side that has fewer.
    static List between(const Observer* subject, const Observer* observer)
    {
        List found;
        if (!observer || !subject->m_links || !observer->m_links)
            return found;
        const List& outgoing = subject->m_links->observers;
        const List& incoming = observer->m_links->subjects;
        for (const auto& link : outgoing.size() < incoming.size() ? outgoing : incoming) {
            if (link->subject == subject && link->observer == observer)
                found.push_back(link);
        }
        return found;
    }

    // A second link with the same reaction is ignored, even if its priority differs. The caller
    // holds the mutex, and the observer must not be null.
    static void connect(const Link& wanted)
    {
        for (const auto& link : between(wanted.subject, wanted.observer)) {
            if (link->reaction == wanted.reaction)
                return;
        }
        const auto link = std::make_shared<Link>(wanted);
        List& list = wanted.subject->links().observers;
        // Goes behind links of equal priority: with 0, 0, 5 in the list, a new 0 lands before the
        // 5.
        list.insert(std::ranges::upper_bound(list, wanted.priority, {}, &Link::priority), link);
        wanted.observer->links().subjects.push_back(link);
    }
};

void Observer::Link::cut(std::shared_ptr<Link> link)
{
    Links::erase(link->subject->m_links->observers, link);
    Links::erase(link->observer->m_links->subjects, link);
    link->subject = link->observer = nullptr;
}

Observer::Observer() = default;

Observer::~Observer()
{
    std::scoped_lock lock(linkMutex());
    if (!m_links)
        return;
    // Cutting shortens the list, so the loop takes the last link until none is left.
    for (Links::List* list : {&m_links->observers, &m_links->subjects}) {
        while (!list->empty())
            Link::cut(list->back());
    }
}

// Made on first use, so an object without links carries just a null pointer.
Observer::Links& Observer::links()
{
    if (!m_links)
        m_links = std::make_unique<Links>();
    return *m_links;
}

void Observer::addObserver(Observer* observer, int priority, Token reaction)
{
    std::scoped_lock lock(linkMutex());
    // The implicit observer counts as registered without a link, so only its other reactions need
    // one.
    if (observer && !(observer == implicitObserver() && reaction == Reaction::Notify))
        Links::connect({this, observer, priority, reaction});
}

void Observer::rmObserver(const Observer* observer)
{
    std::scoped_lock lock(linkMutex());
    // Removes the links for all reactions. `between` returns a list of its own, which stays intact
    // while the originals shrink.
    std::ranges::for_each(Links::between(this, observer), Link::cut);
}

bool Observer::hasObserver(const Observer* observer) const
{
    std::scoped_lock lock(linkMutex());
    return observer && (observer == implicitObserver() || !Links::between(this, observer).empty());
}

void Observer::stopObserving()
{
    std::scoped_lock lock(linkMutex());
    while (m_links && !m_links->subjects.empty())
        Link::cut(m_links->subjects.back());
}

// Returns a snapshot, so reactions may add or remove observers during the walk. One added
// meanwhile is not in it; one removed is found null.
std::vector<std::shared_ptr<Observer::Link>> Observer::observerLinks() const
{
    std::scoped_lock lock(linkMutex());
    return m_links ? m_links->observers : Links::List();
}

void Observer::notifySequence(const Sender& sender)
{
    // A reaction may release the last reference to this object while the walk still goes on.
    const auto keepAlive = SmartPtr<Observer>::ifAlive(this);
    dispatch({.source = this, .who = sender.who, .info = sender.info}, sender.except);
}

void Observer::dispatch(const Notification& change, const Observer* except)
{
    for (const auto& link : observerLinks()) {
        Pinned<Observer> pinned;
        link->pinObserver(pinned);
        if (pinned.get() && pinned.get() != except)
            ActionContainer::the().react(link->reaction, change, *pinned.get());
    }
}

bool Observer::hasVettingObservers() const
{
    std::scoped_lock lock(linkMutex());
    return m_links && std::ranges::count(m_links->observers, Reaction::Vet, &Link::reaction) > 0;
}

// Asks in order of priority and stops at the first refusal. Links with another reaction count as
// consent, so without a vetting observer the answer is true.
bool Observer::vet(const Notification& proposal, const Observer* except)
{
    return std::ranges::all_of(observerLinks(), [&](const auto& link) {
        Pinned<Observer> pinned;
        link->pinObserver(pinned);
        const bool asked = link->reaction == Reaction::Vet && pinned.get() && pinned.get() != except;
        return !asked || pinned.get()->toChangeNotify(proposal);
    });
}

namespace {

struct Copy {
    const Observer* source;
    Observer* copy;
    // Hold both objects until the scope ends, since the raw pointers are used again then.
    SmartPtr<const Observer> keepSource, keepCopy;
};

thread_local int copyScopeDepth = 0;
thread_local std::vector<Copy> srcToCopyTable;

} // namespace

BlockUpdateObservers::BlockUpdateObservers()
{
    ++copyScopeDepth;
}

void BlockUpdateObservers::addCopy(const Observer& source, Observer& copy)
{
    using Reference = SmartPtr<const Observer>;
    srcToCopyTable.push_back({&source, &copy, Reference::ifAlive(&source), Reference::ifAlive(&copy)});
}

BlockUpdateObservers::~BlockUpdateObservers()
{
    // Only the outermost scope goes on, when the table knows all the copies made within it.
    if (--copyScopeDepth > 0 || srcToCopyTable.empty())
        return;

    // Declared before the lock and so destroyed after it: releasing a last reference here runs
    // `~Observer`, which takes the same mutex.
    const auto copies = std::exchange(srcToCopyTable, {});
    std::unordered_map<const Observer*, Observer*> copyOf;
    for (const Copy& entry : copies)
        copyOf[entry.source] = entry.copy;

    std::scoped_lock lock(linkMutex());
    for (const Copy& entry : copies) {
        if (!entry.source->m_links)
            continue;
        for (const auto& link : Observer::Links::List(entry.source->m_links->subjects)) {
            const auto copied = copyOf.find(link->subject);
            // If A observes B and C, and A and B were copied, the copy of A observes the copy of B
            // and the original C.
            Observer* subject = copied == copyOf.end() ? link->subject : copied->second;
            Observer::Links::connect({subject, entry.copy, link->priority, link->reaction});
        }
    }
}

} // namespace Yx
