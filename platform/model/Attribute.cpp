/*
 * Stores typed attribute values, announces their changes and reads and writes them in model files.
 * A normal change runs through setValue: vetting observers see the proposed value first, store
 * puts it in under the attribute's lock, and announce then tells the container and after it the
 * other observers. Copying and reading from a file end in store alone and so notify nobody. Each
 * thread can also have a chain of staged values, which get returns in place of the stored ones
 * until the thread stores a value or the stage ends.
 */
#include "model/Attribute.h"

#include "model/AttrContainer.h"
#include "model/LinkLock.h"
#include "storage/FormatContexts.h"
#include "storage/ModelInFormat.h"
#include "storage/ModelOutFormat.h"

namespace Yx {
namespace {

constexpr std::string_view ValueKey = "Value";

// Head of this thread's chain of staged values. Other threads have their own chain and go on
// reading the stored values.
thread_local CachedAttributeInfo* innermostCached = nullptr;

/// A notification from an attribute. Holds the attribute and its container, which an observer may well drop.
struct AttributeChange : Notification {
    AttributeChange(Attribute& changed, const Sender& sender) : keepAttribute(SmartPtr<Attribute>::ifAlive(&changed))
    {
        {
            // The container's destructor clears the location under this mutex, so the pointer
            // cannot go stale between reading and pinning it.
            std::scoped_lock lock(detail::linkMutex());
            keepContainer.pin(changed.getLocation());
        }
        source = attribute = &changed;
        sent = &changed;
        container = keepContainer.get();
        // Without a container the token would have nothing to refer to.
        token = container ? changed.getToken() : NoToken;
        who = sender.who;
        info = sender.info;
    }

    SmartPtr<Attribute> keepAttribute;
    detail::Pinned<AttrContainer> keepContainer;
};

template <class T>
constexpr const char* className = nullptr;

} // namespace

// Staging a value of another class leaves the entry without an attribute, so it matches nothing
// and reads stay with the stored value. Attr's current relies on this when it casts without a
// check.
CachedAttributeInfo::CachedAttributeInfo(const Attribute& attribute, const Attribute& staged)
    : m_attribute(attribute.getClassType() == staged.getClassType() ? &attribute : nullptr), m_staged(&staged),
      m_outer(std::exchange(innermostCached, this))
{}

CachedAttributeInfo::~CachedAttributeInfo()
{
    // Entries must end in reverse order of their creation and on the same thread, as nested local
    // variables do; otherwise the chain would lead to a dead entry.
    innermostCached = m_outer;
}

bool Attribute::isCachedAttributePending()
{
    return innermostCached != nullptr;
}

const Attribute* Attribute::getCachedAttribute() const
{
    // The search starts at the innermost entry, so a nested stage of the same attribute hides the
    // outer one.
    for (const auto* cached = innermostCached; cached; cached = cached->m_outer) {
        if (cached->m_attribute == this)
            return cached->m_staged;
    }
    return nullptr;
}

void Attribute::dropCachedAttribute()
{
    for (auto* cached = innermostCached; cached; cached = cached->m_outer) {
        // The entry is blanked but stays linked, because its destructor still has to restore the
        // chain.
        if (cached->m_attribute == this)
            cached->m_attribute = nullptr;
    }
}

SmartPtr<Attribute> Attribute::duplicate(CreateType type) const
{
    SmartPtr<Attribute> copy = static_cast<Attribute*>(getClassType()->create());
    if (type != CreateType::NoSource)
        copy->copyValueFrom(*this);
    return copy;
}

Observer* Attribute::implicitObserver() const
{
    return m_location;
}

bool Attribute::checkNewValue(const Attribute& proposed, const Sender& sender)
{
    AttributeChange proposal(*this, sender);
    // Observers find the proposed value in sent, while attribute still names the one to be
    // changed, with its present value.
    proposal.sent = &proposed;
    return vet(proposal, sender.except);
}

void Attribute::preTouch(const Sender& sender)
{
    // The answer is ignored: observers are warned of a change but cannot prevent it.
    if (hasVettingObservers())
        checkNewValue(*this, sender);
}

void Attribute::touch(const Sender& sender)
{
    // Nothing was modified, so the container is not marked. An action or message attribute sends
    // its present text once more.
    announce(sender, m_role == AttrRole::State ? String() : getValueString(), false);
}

namespace {

/// A word can carry arguments after a space, as Message::MoveTo does.
String firstWordOf(const String& text)
{
    // For "MoveTo 3 4" this gives "MoveTo"; the receiver has to take the arguments from the
    // attribute's value.
    const size_t space = text.find(" ");
    return space == String::npos ? text : text.substr(0, space);
}

} // namespace

// The container is marked as modified first, then notified, and the remaining observers follow, so
// they find it already up to date. The change object keeps attribute and container referenced
// until the last of them has returned.
void Attribute::announce(const Sender& sender, const String& word, bool modified)
{
    AttributeChange change(*this, sender);
    if (m_role != AttrRole::State)
        (m_role == AttrRole::Action ? change.action : change.message) = AttrStrings::token(firstWordOf(word));
    else if (modified && change.container)
        change.container->markModified();

    if (change.container && change.container != sender.except)
        change.container->changedNotify(change);
    dispatch(change, sender.except);
}

template <class T>
Attr<T>::Attr(T value) : m_value(std::move(value))
{
    if constexpr (std::is_same_v<T, String>) {
        if (m_value.isNull())
            m_value = String::EMPTY;
    }
}

template <class T>
const YxClass* Attr<T>::Class()
{
    // Built on the first call and shared by all attributes of this type; the create function makes
    // one with the default value.
    static const YxClass record(className<T>, Attribute::Class(), []() -> BaseNode* { return new Attr; });
    return &record;
}

template <class T>
const Attr<T>& Attr<T>::current() const
{
    const Attribute* staged = getCachedAttribute();
    return staged ? static_cast<const Attr&>(*staged) : *this;
}

template <class T>
T Attr<T>::get() const
{
    const Attr& holder = current();
    // Locks the attribute that really holds the value, which is the staged one if there is one.
    // The copy is made under the lock, so no reference to the value gets out.
    std::scoped_lock lock(holder.m_lock);
    return holder.m_value;
}

template <class T>
bool Attr<T>::store(const T& value)
{
    // Without this, the thread would go on reading its staged value after storing a new one.
    dropCachedAttribute();
    std::scoped_lock lock(m_lock);
    const bool differs = !(m_value == value);
    m_value = value;
    return differs;
}

template <class T>
void Attr<T>::storeAndAnnounce(const T& value, const Sender& sender)
{
    // The lock is released again when store returns, so observers can call get during the
    // announcement.
    const bool modified = store(value);
    if constexpr (std::is_same_v<T, String>)
        announce(sender, value, modified);
    else
        announce(sender, {}, modified);
}

template <class T>
bool Attr<T>::setValue(const T& value, const Sender& sender)
{
    // The temporary attribute is made only if somebody vets. A refusal leaves the value as it was
    // and announces nothing.
    if (hasVettingObservers() && !checkNewValue(*make<Attr>(value), sender))
        return false;
    storeAndAnnounce(value, sender);
    return true;
}

template <class T>
void Attr<T>::setValueDirect(const T& value, const Sender& sender)
{
    preTouch(sender);
    storeAndAnnounce(value, sender);
}

template <class T>
void Attr<T>::assignFrom(const String& text, const Sender& sender)
{
    // Starting from the present value keeps whatever fromText does not fill in.
    T value = get();
    fromText(text, value);
    setValueDirect(value, sender);
}

template <class T>
void Attr<T>::copyValueFrom(const Attribute& other)
{
    if (const auto* same = dynamicCast<Attr>(&other)) {
        // get has released the other attribute's lock before store takes this one, so the two are
        // not held together and copying an attribute onto itself cannot deadlock.
        store(same->get());
    } else {
        T value = get();
        fromText(other.getValueString(), value);
        store(value);
    }
}

template <class T>
bool Attr<T>::isValueEqual(const Attribute& other) const
{
    // Attributes of different types are unequal even if their texts agree.
    const auto* same = dynamicCast<Attr>(&other);
    return same && same->get() == get();
}

template <class T>
const T& Attr<T>::typeDefault()
{
    static const T value = Attr().m_value;
    return value;
}

template <class T>
Result Attr<T>::readFrom(ModelInFormat& in)
{
    // Starts from the type's default, not the present or initial value, because writeTo leaves a
    // value out when it equals that default.
    T value = typeDefault();
    if (in.atValue())
        in >> value;
    const Result result = in.readRecords(
        [&](std::string_view keyword) { return keyword == ValueKey ? in.read(value) : Result::UnknownKeyword; });
    // After a severe error the old value stays; lesser results, such as an unknown record, still
    // store what was read.
    if (!isSevere(result))
        store(value);
    return result;
}

template <class T>
Result Attr<T>::writeTo(ModelOutFormat& out) const
{
    const T value = get();
    const WriteContextBase& context = out.context();
    // Bare values have no keyword to show that one is absent, so defaults are written too.
    if (context.getFormat() == WriteContextBase::BareValues)
        out << value;
    else if (context.writeDefaultValues() || !(value == typeDefault()))
        out.writeValue(ValueKey, value);
    return out.status();
}

namespace {
// These specialisations must precede the instantiations below, which use the names in Class.
#define NAME_CLASS(name, T)                                                                                            \
    template <>                                                                                                        \
    constexpr const char* className<T> = name "Attr";
YX_ATTRIBUTE_TYPES(NAME_CLASS)
} // namespace

// The member templates are defined here, so other source files can link only against the types
// instantiated from this list.
#define INSTANTIATE(name, T) template class Attr<T>;
YX_ATTRIBUTE_TYPES(INSTANTIATE)

#define REGISTER(name, T) Attr<T>::Class(),
[[maybe_unused]] static const YxClass* const registered[] = {YX_ATTRIBUTE_TYPES(REGISTER)};

} // namespace Yx
