#pragma once

#include "base/Locks.h"
#include "base/Result.h"
#include "model/Observer.h"
#include "model/ValueText.h"

namespace Yx {

class ModelInFormat;
class ModelOutFormat;

/// Most attributes hold a state. An object's action and message attributes carry words, each of which counts.
enum class AttrRole : uint8_t { State, Action, Message };

/// A named value in an AttrContainer. Writers of one attribute take turns, as a rule under the model lock.
class Attribute : public Observer {
    KW_CLASS(Attribute, Observer)
public:
    /// The holder; null when there is none, or none any more.
    AttrContainer* getLocation() const { return m_location; }
    Token getToken() const { return m_token; }
    String getName() const { return m_definedName ? String(m_definedName) : m_customName; }
    AttrRole getRole() const { return m_role; }

    /// A new attribute of the same type, without a holder; with the default value for CreateType::NoSource.
    SmartPtr<Attribute> duplicate(CreateType type = CreateType::New) const;

    /// Takes the value without notifying. Another type is converted through its text form.
    virtual void copyValueFrom(const Attribute& other) = 0;
    virtual bool isValueEqual(const Attribute& other) const = 0;
    bool isValueDifferent(const Attribute& other) const { return !isValueEqual(other); }
    virtual String getValueString() const = 0;
    /// Sets the value from its text form, and notifies.
    virtual void assignFrom(const String& text, const Sender& sender = {}) = 0;

    /// The attribute's block in a model file. Reading notifies nobody; a block without a value gives the type's
    /// default.
    virtual Result readFrom(ModelInFormat& in) = 0;
    virtual Result writeTo(ModelOutFormat& out) const = 0;

    /// Tells vetting observers that the value is about to change. They cannot stop it.
    void preTouch(const Sender& sender = {});
    /// Notifies the holder and the observers, whether or not the value is a new one.
    void touch(const Sender& sender = {});

    /// True while the calling thread has a CachedAttributeInfo open.
    static bool isCachedAttributePending();

protected:
    Observer* implicitObserver() const override;

    bool checkNewValue(const Attribute& proposed, const Sender& sender);
    /// `word` is the written text of an action or message attribute.
    void announce(const Sender& sender, const String& word, bool modified);
    const Attribute* getCachedAttribute() const;
    void dropCachedAttribute();

private:
    friend class AttrContainer;

    std::atomic<AttrContainer*> m_location = nullptr;
    const char* m_definedName = nullptr;
    String m_customName;
    Token m_token = NoToken;
    AttrRole m_role = AttrRole::State;
};

/// For a scope and for the calling thread only, makes `attribute` read as `staged`, an attribute of the same type.
/// Writing the attribute ends that early.
class CachedAttributeInfo {
public:
    CachedAttributeInfo(const Attribute& attribute, const Attribute& staged);
    CachedAttributeInfo(const CachedAttributeInfo&) = delete;
    ~CachedAttributeInfo();

private:
    friend class Attribute;

    const Attribute* m_attribute;
    const Attribute* m_staged;
    CachedAttributeInfo* m_outer;
};

/// An attribute of one of the types of YX_ATTRIBUTE_TYPES. The value's address never changes.
template <class T>
class Attr : public Attribute {
public:
    using Self = Attr;
    static const YxClass* Class();
    const YxClass* getClassType() const override { return Class(); }

    explicit Attr(T value = T());

    /// A copy of the value. Safe on any thread without a lock.
    T get() const;
    /// The value in place, for a caller that holds the lock under which it is written.
    const T& getValue() const { return current().m_value; }

    /// Stores and notifies, also when the value is the same. False when an observer vetoed.
    bool setValue(const T& value, const Sender& sender = {});
    /// Stores and notifies; nobody can veto.
    void setValueDirect(const T& value, const Sender& sender = {});
    /// Only stores; true when the value was another. Follow it with `touch`, or nobody learns of it.
    bool store(const T& value);
    /// Changes the value in place, and tells nobody: for a reader that fills a new attribute piece by piece.
    template <class Change>
    void storeInPlace(Change&& change)
    {
        std::scoped_lock lock(m_lock);
        change(m_value);
    }

    void copyValueFrom(const Attribute& other) override;
    bool isValueEqual(const Attribute& other) const override;
    String getValueString() const override { return toText(get()); }
    void assignFrom(const String& text, const Sender& sender = {}) override;
    Result readFrom(ModelInFormat& in) override;
    Result writeTo(ModelOutFormat& out) const override;

private:
    /// What a new attribute holds, and one read without a value.
    static const T& typeDefault();
    const Attr& current() const;
    void storeAndAnnounce(const T& value, const Sender& sender);

    mutable SpinLock m_lock;
    T m_value;
};

#define YX_DECLARE_ATTR(name, T) extern template class Attr<T>;
YX_ATTRIBUTE_TYPES(YX_DECLARE_ATTR)
#undef YX_DECLARE_ATTR

/// The value, or the type's default when there is no attribute.
template <class T>
T getAttrValueOrDefault(const Attr<T>* attribute)
{
    return attribute ? attribute->get() : T();
}

} // namespace Yx
