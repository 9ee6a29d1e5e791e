#pragma once

#include "base/BaseNode.h"
#include "model/Names.h"

#include <memory>
#include <vector>

namespace Yx {

class AttrContainer;
class Attribute;
class Observer;
template <class T>
class Attr;

/// What a handler made of a notification. It is told to the other observers either way.
enum class ExecReturn { Done = 0, Ignored = 1, Refused = 2 };

/// Something that travels with a notification.
class ObserverInfo : public BaseNode {
    KW_CLASS(ObserverInfo, BaseNode)
};

/// What the sender of a change adds to it: `set(Radius, 2.0, {.except = this})`.
struct Sender {
    Observer* who = nullptr;    ///< Where the change comes from. It is notified like anybody else.
    Observer* except = nullptr; ///< Is not notified.
    SmartPtr<ObserverInfo> info;
};

/// One change, decoded. Source and container stay alive while it is delivered.
struct Notification {
    Observer* source = nullptr;
    Attribute* attribute = nullptr;     ///< The source, when that is an attribute.
    AttrContainer* container = nullptr; ///< The attribute's holder, which need not be the observer.
    Token token = NoToken;              ///< The attribute's token in its holder.
    Message action = Message::None;     ///< The word that was written into an action attribute.
    Message message = Message::None;    ///< The word that was written into a message attribute.
    Observer* who = nullptr;
    SmartPtr<ObserverInfo> info;
    const Attribute* sent = nullptr; ///< Holds the value as it was sent; a copy when the delivery was deferred.

    template <class Info>
    Info* lookupNotifyInfo() const
    {
        return dynamicCast<Info>(info.get());
    }

    /// The value that was sent. A handler that follows a state wants the container's current value instead.
    template <class T>
    T sentValue() const
    {
        const auto* typed = dynamicCast<Attr<T>>(static_cast<const std::conditional_t<true, Attribute, T>*>(sent));
        return typed ? typed->get() : T();
    }
};

/// What a link does when its subject changes. Further tokens come from the ActionContainer.
namespace Reaction {
enum : Token {
    Notify = 0,    ///< Calls the observer's `changedNotify`.
    Vet = 4,       ///< The same, and asks its `toChangeNotify` beforehand.
    CopyValue = 6, ///< The observer is an attribute and takes the value, converted if need be.
};
}

/// Observers hear of a change in rising order, after the attribute's own container.
namespace Priority {
enum : int { First = 20, Early = 50, Normal = 100, Late = 150 };
}

/// Both ends of a notification. Links own nothing and go when either end is destroyed. They can be made and broken
/// on any thread, also during a notification, which runs on the thread that made the change.
///
/// A counted observer is kept alive while it is called. One that is held by value (count 0) is not, so its owner
/// must not destroy it while another thread may notify it.
class Observer : public BaseNode {
    KW_CLASS(Observer, BaseNode)
public:
    Observer();
    Observer(const Observer&) = delete;
    ~Observer() override;

    /// Adding the same observer with the same reaction again changes nothing.
    void addObserver(Observer* observer, int priority = Priority::Normal, Token reaction = Reaction::Notify);
    void rmObserver(const Observer* observer);
    bool hasObserver(const Observer* observer) const;
    /// Breaks every link in which this is the observer.
    void stopObserving();

    /// Tells the observers of this object, not those of one of its attributes, that it has changed.
    void notifySequence(const Sender& sender = {});

    virtual ExecReturn changedNotify(const Notification&) { return ExecReturn::Ignored; }
    /// Asked before a change, on links with Reaction::Vet; `sentValue` is the proposed value. False vetoes it.
    virtual bool toChangeNotify(const Notification&) { return true; }

protected:
    /// An observer that hears of every change without a link, and first.
    virtual Observer* implicitObserver() const { return nullptr; }

    void dispatch(const Notification& change, const Observer* except);
    bool hasVettingObservers() const;
    /// False when an observer vetoes.
    bool vet(const Notification& proposal, const Observer* except);

private:
    friend class BlockUpdateObservers;
    struct Link;
    struct Links;

    Links& links();
    std::vector<std::shared_ptr<Link>> observerLinks() const;

    std::unique_ptr<Links> m_links;
};

/// Brackets the making of copies on one thread. When the outermost scope ends, each copy observes what its source
/// observes; where the subject was copied too, it observes that copy instead.
class BlockUpdateObservers {
public:
    BlockUpdateObservers();
    BlockUpdateObservers(const BlockUpdateObservers&) = delete;
    ~BlockUpdateObservers();

    void addCopy(const Observer& source, Observer& copy);
};

} // namespace Yx
