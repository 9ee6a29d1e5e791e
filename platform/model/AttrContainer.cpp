/*
 * Keeps a container's two token-indexed tables, attributes and fields, and copies, searches and
 * walks them. init lets the class fill the defined part of both tables; custom attributes and
 * appended fields then take the tokens behind it. duplicate creates an instance through the class
 * record and passes it to init, which copies from the source, while duplicateAll goes on to copy
 * what the fields hold. Filling a slot goes through setField, so that old and new contents hear
 * about their host. Lookups of custom attributes take m_customLock; the defined ones are read
 * without it because their list is fixed after init.
 */
#include "model/AttrContainer.h"

#include "model/LinkLock.h"

#include <stdexcept>

namespace Yx {

AttrContainer::AttrContainer() = default;

AttrContainer::~AttrContainer()
{
    // A shared container can outlive this one, so it gets the chance to forget its host before
    // that pointer goes stale.
    for (const Field& field : m_fields) {
        if (field.value)
            field.value->rmHost(this);
    }

    // Deferred notifications can hold an attribute for longer than its container.
    std::scoped_lock lock(detail::linkMutex());
    // AttributeChange reads the location under the same mutex, so it sees either the container or
    // null, not a pointer to freed memory.
    for (const auto* list : {&m_attributes, &m_customAttributes}) {
        for (const auto& attribute : *list) {
            if (attribute)
                attribute->m_location = nullptr;
        }
    }
}

void AttrContainer::init(CreateType type, const AttrContainer* source)
{
    // A repeated init keeps the existing attributes and fields, since other code may already hold
    // references to them.
    if (m_attributes.empty()) {
        createAttributes();
        createFields();
    }
    if (!source)
        return;

    BlockUpdateObservers copies;
    copies.addCopy(*source, *this);
    copyAttributes(*source, copies);
    // The loop runs over this container's own slots, which after creation are the defined ones, so
    // a source's appended fields are left to duplicateAll. If the source has fewer slots, getField
    // gives null and the slot stays as it is.
    for (Token token = 0; token < getNumFields(); ++token) {
        if (AttrContainer* value = source->getField(token))
            setField(token, type == CreateType::Shared ? SmartPtr(value) : value->duplicate(type));
    }
}

void AttrContainer::copyAttributes(const AttrContainer& source, BlockUpdateObservers& copies)
{
    for (const auto& original : source.getAttributeList()) {
        Attribute* own = nullptr;
        // The custom attribute is recreated without its value, because the role check below
        // decides whether the value comes along.
        if (!original->m_definedName)
            own = getAttr(addAttribute(original->getName(), original->duplicate(CreateType::NoSource)));
        else if (original->m_token < m_attributes.size())
            own = m_attributes[original->m_token];

        // The source may be of another class, which can use the same token for something else.
        if (!own || own->getClassType() != original->getClassType())
            continue;
        // The texts of actions and messages are not carried over, but whatever observes them is
        // still booked for copying below.
        if (own->m_role == AttrRole::State)
            own->copyValueFrom(*original);
        copies.addCopy(*original, *own);
    }
}

SmartPtr<AttrContainer> AttrContainer::duplicate(CreateType type) const
{
    SmartPtr<AttrContainer> copy = static_cast<AttrContainer*>(getClassType()->create());
    if (!copy)
        throw std::logic_error(std::string(getClassType()->getName()) + " cannot be duplicated");
    BlockUpdateObservers copies;
    // With NoSource the copy gets its own attributes and fields, but no values, field contents or
    // observers from this container.
    copy->init(type, type == CreateType::NoSource ? nullptr : this);
    return copy;
}

void AttrContainer::defineAttribute(Token token, const char* name, AttrRole role, Attribute* attribute)
{
    attribute->m_location = this;
    attribute->m_token = token;
    attribute->m_definedName = name;
    attribute->m_role = role;
    // The list reaches up to the highest token seen. Tokens 0 and 9 make ten entries with 1 to 8
    // null, so code that goes through the list must expect null.
    m_attributes.resize(std::max<size_t>(m_attributes.size(), token + 1));
    m_attributes[token] = attribute;
}

Attribute* AttrContainer::getAttr(Token token) const
{
    if (token < m_attributes.size())
        return m_attributes[token];
    std::scoped_lock lock(m_customLock);
    // Custom tokens start right behind the defined list: with ten defined entries, token 12 is the
    // custom attribute at index 2.
    const size_t index = token - m_attributes.size();
    return index < m_customAttributes.size() ? m_customAttributes[index].get() : nullptr;
}

String AttrContainer::getAttrName(Token token) const
{
    const Attribute* attribute = getAttr(token);
    return attribute ? attribute->getName() : String();
}

std::vector<SmartPtr<Attribute>> AttrContainer::getAttributeList() const
{
    auto list = m_attributes;
    std::erase_if(list, std::logical_not());
    std::scoped_lock lock(m_customLock);
    list.insert(list.end(), m_customAttributes.begin(), m_customAttributes.end());
    return list;
}

Attribute* AttrContainer::getAttrByName(const String& name) const
{
    const String wanted = name.toLower();
    const auto matches = [&](const auto& attribute) { return attribute && attribute->getName().toLower() == wanted; };
    // From the back, so that a class's attribute hides one of the same name in its base.
    if (const auto defined = std::find_if(m_attributes.rbegin(), m_attributes.rend(), matches);
        defined != m_attributes.rend())
        return *defined;
    // Custom attributes come second, so one that shares its name with a defined attribute is
    // reachable by token but not by name.
    std::scoped_lock lock(m_customLock);
    const auto custom = m_customPositions.find(wanted);
    return custom != m_customPositions.end() ? m_customAttributes[custom->second].get() : nullptr;
}

Token AttrContainer::getAttrToken(const String& name) const
{
    const Attribute* attribute = getAttrByName(name);
    return attribute ? attribute->m_token : NoToken;
}

Token AttrContainer::addAttribute(const String& name, SmartPtr<Attribute> attribute)
{
    attribute->m_customName = name;
    attribute->m_location = this;
    const String key = name.toLower();

    std::scoped_lock lock(m_customLock);
    // A name that is already present keeps its position, so the replacement gets the same token
    // and tokens held by callers stay valid.
    const auto [position, isNew] = m_customPositions.try_emplace(key, m_customAttributes.size());
    if (isNew)
        m_customAttributes.emplace_back();
    SmartPtr<Attribute>& slot = m_customAttributes[position->second];
    // The replaced attribute may live on in other hands and must no longer lead to this container.
    if (slot)
        slot->m_location = nullptr;
    attribute->m_token = static_cast<Token>(m_attributes.size() + position->second);
    // The parameter now holds the replaced attribute, which is released after the lock, so its
    // destructor does not run under the spin lock.
    std::swap(slot, attribute);
    return slot->m_token;
}

void AttrContainer::defineField(Token token, const char* name)
{
    m_fields.resize(std::max<size_t>(m_fields.size(), token + 1));
    m_fields[token].name = name;
    // Whatever is in the list now counts as defined, so the class's fields must all be defined
    // before the first addField.
    m_numDefinedFields = static_cast<Token>(m_fields.size());
}

Token AttrContainer::addField(SmartPtr<AttrContainer> value, const String& name)
{
    m_fields.push_back({.name = "", .appendedName = name, .value = nullptr});
    const auto token = static_cast<Token>(m_fields.size() - 1);
    setField(token, std::move(value));
    return token;
}

bool AttrContainer::rmField(Token token)
{
    if (token < m_numDefinedFields || token >= m_fields.size())
        return false;
    // Keeps the container alive until it has been told. By then the slot is gone, so rmHost
    // already sees the shortened list.
    const SmartPtr<AttrContainer> removed = std::move(m_fields[token].value);
    m_fields.erase(m_fields.begin() + token);
    if (removed)
        removed->rmHost(this);
    return true;
}

SmartPtr<AttrContainer> AttrContainer::duplicateAll(CreateType type) const
{
    SmartPtr<AttrContainer> copy = duplicate(type);
    for (Token token = 0; token < getNumFields(); ++token) {
        const AttrContainer* value = getField(token);
        SmartPtr<AttrContainer> held = value ? value->duplicateAll(type) : nullptr;
        // Defined slots exist in the copy and are overwritten, replacing what duplicate put there.
        // Appended ones do not exist yet and are added in the same order, which gives them the
        // same tokens.
        if (token < copy->getNumDefinedFields())
            copy->setField(token, std::move(held));
        else
            copy->addField(std::move(held), getFieldName(token));
    }
    return copy;
}

int AttrContainer::fieldVisitor(FieldVisitor& visitor)
{
    visitor.m_depth = 0;
    return visitor.walk(this);
}

int FieldVisitor::walk(AttrContainer* container)
{
    // A container above minDepth is not visited, yet the walk still descends through it. With both
    // limits at 1, the start is passed over, its direct fields are visited and nothing below them
    // is.
    const bool visited = m_depth >= m_minDepth && (m_maxDepth < 0 || m_depth <= m_maxDepth);
    const int answer = visited ? visit(container) : Continue;
    if (answer == Stop || !container)
        return answer == Stop ? Stop : Continue;
    if (answer != SkipFields && (m_maxDepth < 0 || m_depth < m_maxDepth)) {
        for (Token token = 0; token < container->getNumFields(); ++token) {
            // The strong reference keeps the container alive even if the visitor empties or
            // replaces this slot during the walk.
            const SmartPtr<AttrContainer> held = container->getField(token);
            if (!held)
                continue;
            ++m_depth;
            const int below = walk(held);
            --m_depth;
            if (below == Stop)
                return Stop;
        }
    }
    // Also reached after SkipFields, but not after a Stop, which unwinds at once. A Stop returned
    // from here ends the walk as well.
    return visited ? visitDone(container) : Continue;
}

void AttrContainer::setField(Token token, SmartPtr<AttrContainer> value)
{
    // Throws std::out_of_range for a token past the end.
    SmartPtr<AttrContainer>& slot = m_fields.at(token).value;
    if (slot == value)
        return;
    if (slot)
        slot->rmHost(this);
    // The parameter keeps the old container alive until the method returns.
    std::swap(slot, value);
    if (slot)
        slot->addHost(this);
    // What a defined slot holds is saved with the container, as its state attributes are; an appended one is not.
    if (token < m_numDefinedFields && !FieldSwapsUnmarked::isActive())
        markModified();
}

String AttrContainer::getFieldName(Token token) const
{
    if (token >= m_fields.size())
        return "";
    return token < m_numDefinedFields ? String(m_fields[token].name) : m_fields[token].appendedName;
}

Token AttrContainer::getFieldToken(const String& name) const
{
    // An empty name matches nothing, though appended slots may have one. Where names repeat, the
    // lowest token wins.
    for (Token token = 0; token < getNumFields() && !name.isEmpty(); ++token) {
        if (name.compareIgnoreCase(getFieldName(token)) == 0)
            return token;
    }
    return NoToken;
}

} // namespace Yx
