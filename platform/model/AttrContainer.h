#pragma once

#include "model/Attribute.h"

#include <unordered_map>

namespace Yx {

class FieldVisitor;

/// Defines one attribute of a class, and is the typed key to it. Converts to its token, so it can label a `case`.
///
///     class Sphere : public Object3d {
///         KW_CLASS(Sphere, Object3d)
///     public:
///         static constexpr AttrDefinition<double> Radius{9, "Radius", 1.0};
///         YX_ATTRIBUTES(Radius)
///     };
///     sphere->set(Sphere::Radius, 2 * sphere->get(Sphere::Radius));
template <class T>
struct AttrDefinition {
    struct Empty {};

    Token token;
    const char* name;
    std::conditional_t<std::is_trivially_copyable_v<T>, T, Empty> initial{}; ///< Texts and lists start empty.
    AttrRole role = AttrRole::State;

    constexpr operator Token() const { return token; }
};

/// Defines one field of a class: a named slot for another container. T may be incomplete where it is defined.
template <class T>
struct FieldDefinition {
    Token token;
    const char* name;

    constexpr operator Token() const { return token; }
};

/// Lists the attributes, or the fields, that a class adds to those of its base.
#define YX_ATTRIBUTES(...)                                                                                             \
    void createAttributes() override                                                                                   \
    {                                                                                                                  \
        Base::createAttributes();                                                                                      \
        defineAttributes(__VA_ARGS__);                                                                                 \
    }
#define YX_FIELDS(...)                                                                                                 \
    void createFields() override                                                                                       \
    {                                                                                                                  \
        Base::createFields();                                                                                          \
        defineFields(__VA_ARGS__);                                                                                     \
    }

/// Holds attributes and fields, and hears its own attributes in `changedNotify` without asking.
/// Made in two steps, by `make<T>()` or `duplicate`: the constructor, then `init`.
class AttrContainer : public Observer {
    KW_CLASS(AttrContainer, Observer)
public:
    static constexpr AttrDefinition<String> NameAttr{0, "Name"};

    AttrContainer();
    ~AttrContainer() override;

    /// Creates the attributes and fields, without notifying. With a source it takes over the values, the fields
    /// (shared or copied, by `type`) and whatever the source observes. Overrides call their base first.
    virtual void init(CreateType type, const AttrContainer* source);
    /// A new instance of the same class, initialised from this one. Objects come without their children.
    virtual SmartPtr<AttrContainer> duplicate(CreateType type) const;

    String getName() const { return get(NameAttr); }
    void setName(const String& name) { set(NameAttr, name); }

    template <class T>
    Attr<T>& attr(const AttrDefinition<T>& key) const
    {
        return static_cast<Attr<T>&>(*m_attributes[key.token]);
    }
    /// A copy of the value; safe on any thread without a lock.
    template <class T>
    T get(const AttrDefinition<T>& key) const
    {
        return attr(key).get();
    }
    template <class T>
    bool set(const AttrDefinition<T>& key, const std::type_identity_t<T>& value, const Sender& sender = {})
    {
        return attr(key).setValue(value, sender);
    }

    /// Defined attributes have their own tokens, possibly with gaps; custom ones follow.
    Token getLastHardCodedAttrToken() const { return static_cast<Token>(m_attributes.size()) - 1; }
    Attribute* getAttr(Token token) const;
    /// Empty for a token that names no attribute.
    String getAttrName(Token token) const;
    /// Names ignore case.
    Attribute* getAttrByName(const String& name) const;
    Token getAttrToken(const String& name) const;
    template <class T>
    Attr<T>* findAttribute(const String& name) const
    {
        return dynamicCast<Attr<T>>(getAttrByName(name));
    }
    /// All of them, by token.
    std::vector<SmartPtr<Attribute>> getAttributeList() const;

    /// Adds a custom attribute, or replaces the custom one of that name.
    Token addAttribute(const String& name, SmartPtr<Attribute> attribute);

    Token getNumFields() const { return static_cast<Token>(m_fields.size()); }
    AttrContainer* getField(Token token) const
    {
        return token < m_fields.size() ? m_fields[token].value.get() : nullptr;
    }
    /// The field's container when it is a T, else null.
    template <class T>
    T* field(const FieldDefinition<T>& key) const
    {
        return dynamicCast<T>(getField(key.token));
    }
    /// Calls `rmHost` on the old container and `addHost` on the new one, and `markModified` for a defined slot that
    /// gets another container. Readers must be locked out.
    void setField(Token token, SmartPtr<AttrContainer> value);
    String getFieldName(Token token) const;
    Token getFieldToken(const String& name) const;
    /// Appends a slot after the defined ones and puts `value` into it; names may repeat. Appended slots live with the
    /// container only: model files leave them out. Returns the new slot's token.
    Token addField(SmartPtr<AttrContainer> value, const String& name);
    /// Removes an appended slot; the later ones move up. False for a defined slot or a token past the end.
    bool rmField(Token token);
    Token getNumDefinedFields() const { return m_numDefinedFields; }
    /// NoToken for a class without defined slots.
    Token getLastHardCodedFieldToken() const { return m_numDefinedFields - 1; }

    /// `duplicate`, and the same for all that the fields hold, appended slots included, down to the leaves.
    SmartPtr<AttrContainer> duplicateAll(CreateType type) const;
    /// Walks the fields below this container; see FieldVisitor. Returns what the visitor's last call returned.
    int fieldVisitor(FieldVisitor& visitor);

    /// Called when this container is put into, and taken out of, a field of `host`. The host may be in its destructor.
    virtual void addHost(AttrContainer* /*host*/) {}
    virtual bool rmHost(AttrContainer* /*host*/) { return false; }

    /// Called when a state attribute has got a different value.
    virtual void markModified() {}

    // The container's block in a model file (docs/model-file.md)

    /// Hands each record of the block to `readRecord`. The container is initialised, and nobody is notified.
    virtual Result readFrom(ModelInFormat& in);
    /// Writes the state attributes, and the fields with all they hold. Overrides add records of their own.
    virtual Result writeTo(ModelOutFormat& out) const;
    /// Derives what is not stored from what was read. Called once, when the whole tree is read but not yet in the
    /// model, and after the calls for the container's fields and children. No lock is held.
    virtual void initRead() {}

    /// Reads the block of a record into the container, and books its `initRead`.
    static Result readBlockInto(AttrContainer& container, ModelInFormat& in);
    /// An initialised instance of the class with that name; null unless that class derives from `base`.
    static SmartPtr<AttrContainer> createByName(const String& className, const YxClass* base);

    /// A field's container can be stored elsewhere, in a pool, and be named by its id there.
    static constexpr Vec2i NoPoolId{-1, -1};
    virtual Vec2i lookupToken(const AttrContainer* /*field*/) const { return NoPoolId; }
    virtual AttrContainer* lookupField(Vec2i /*poolId*/) const { return nullptr; }

protected:
    /// Reads the values and the block that follow `keyword`. Overrides pass what is not theirs on to their base.
    virtual Result readRecord(ModelInFormat& in, std::string_view keyword);

    virtual void createAttributes() { defineAttributes(NameAttr); }
    virtual void createFields() {}

    template <class... T>
    void defineAttributes(const AttrDefinition<T>&... keys)
    {
        (defineAttribute(keys.token, keys.name, keys.role, newAttribute(keys)), ...);
    }
    template <class... T>
    void defineFields(const FieldDefinition<T>&... keys)
    {
        (defineField(keys.token, keys.name), ...);
    }

private:
    struct Field {
        const char* name = ""; ///< Empty for an appended slot, which is not stored.
        String appendedName;
        SmartPtr<AttrContainer> value;
    };

    template <class T>
    static Attribute* newAttribute(const AttrDefinition<T>& key)
    {
        if constexpr (std::is_trivially_copyable_v<T>)
            return new Attr<T>(key.initial);
        else
            return new Attr<T>;
    }

    void defineAttribute(Token token, const char* name, AttrRole role, Attribute* attribute);
    void defineField(Token token, const char* name);
    void copyAttributes(const AttrContainer& source, BlockUpdateObservers& copies);
    Result readAttribute(ModelInFormat& in);
    Result readField(ModelInFormat& in, std::string_view keyword);
    Result writeField(ModelOutFormat& out, const Field& field) const;

    std::vector<SmartPtr<Attribute>> m_attributes; ///< Fixed after `init`.
    std::vector<Field> m_fields;
    Token m_numDefinedFields = 0;
    mutable SpinLock m_customLock;
    std::vector<SmartPtr<Attribute>> m_customAttributes;
    /// Where each custom attribute stands in the list, by its name in lower case, so that a container with many of
    /// them is read in linear time.
    std::unordered_map<String, size_t> m_customPositions;
};

/// A walk over containers and what their fields hold, depth first. A container is visited before its slots and is
/// done after them, slot by slot in token order; a container held in several places is walked once for each.
/// `visit` returns Continue, Stop to end the walk, or SkipFields to leave the container's slots out.
class FieldVisitor {
public:
    enum : int { Continue = 0, Stop = 1, SkipFields = 2 };

    /// Only containers from depth `minDepth` to `maxDepth` are visited, -1 meaning no limit; the start is depth 0.
    FieldVisitor(int minDepth, int maxDepth) : m_minDepth(minDepth), m_maxDepth(maxDepth) {}
    virtual ~FieldVisitor() = default;

    virtual int visit(AttrContainer* container) = 0;
    virtual int visitDone(AttrContainer* /*container*/) { return Continue; }

    /// Of the container being visited, below the start.
    int getDepth() const { return m_depth; }

private:
    friend class AttrContainer;

    int walk(AttrContainer* container);

    int m_minDepth, m_maxDepth;
    int m_depth = 0;
};

/// While one lives, the thread's changes of fields mark nothing as changed: a tool that puts a working copy in the
/// place of what the model keeps, to show what an edit would look like, and puts the kept one back, changes nothing
/// that a save writes. What it does to the kept containers themselves marks as ever.
class FieldSwapsUnmarked {
public:
    FieldSwapsUnmarked() { ++depth(); }
    FieldSwapsUnmarked(const FieldSwapsUnmarked&) = delete;
    ~FieldSwapsUnmarked() { --depth(); }

    static bool isActive() { return depth() > 0; }

private:
    static int& depth()
    {
        thread_local int active = 0;
        return active;
    }
};

/// `source.duplicate(type)`, with the source's static type.
template <class T>
SmartPtr<T> duplicateOf(const T& source, CreateType type = CreateType::New)
{
    return static_cast<T*>(source.duplicate(type).get());
}

} // namespace Yx
