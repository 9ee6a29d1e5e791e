// How containers and objects are written to model files and read from them.

#include "model/Object.h"
#include "storage/FormatContexts.h"
#include "storage/ModelInFormat.h"
#include "storage/ModelOutFormat.h"

namespace Yx {
namespace {

namespace Key {
// Writer and reader share these words, and they stand in saved files: changing one makes the
// records already stored under it unreadable.
constexpr std::string_view Attr = "Attr";
constexpr std::string_view Field = "Field";
constexpr std::string_view SharedField = "SharedField";
constexpr std::string_view PoolField = "PoolField";
constexpr std::string_view NoField = "NoField";
constexpr std::string_view Uuid = "Uuid";
constexpr std::string_view ManipulatorSupport = "ManipulatorSupport";
constexpr std::string_view HiddenByUser = "HiddenByUser";
constexpr std::string_view Object = "Object";
} // namespace Key

// Gives the name of the node's dynamic class, which `construct` looks up again on reading.
String classNameOf(const BaseNode& node)
{
    return node.getClassType()->getName();
}

/// The name comes from a file, so nothing is constructed before its ancestry is known.
template <class T>
SmartPtr<T> construct(const String& className, const YxClass* base = T::Class())
{
    // The cast relies on `base` being T or a class derived from it. An unknown name, or a class
    // outside that ancestry, gives null.
    const YxClass* type = YxClass::find(className.utf8());
    return type && type->isDerivedFrom(base) ? static_cast<T*>(type->create()) : nullptr;
}

// Computes the height from the heights already noted for fields and children, so these must have
// been read before their owner. A container with neither gets 1, and one that holds it gets 2. The
// result is noted in the context for the next owner up.
int recordHeight(const AttrContainer& container, ReadContextBase& context)
{
    int height = 0;
    for (Token token = 0; token < container.getNumFields(); ++token)
        height = std::max(height, context.heightOf(container.getField(token)));
    if (const auto* object = dynamicCast<Object>(&container)) {
        for (const auto& child : object->getChildren())
            height = std::max(height, context.heightOf(child));
    }
    return context.heightOf(&container) = height + 1;
}

} // namespace

// Runs `init` before any record is read, so that a stored value meets the attributes and fields
// which the class sets up itself. Null when the class is unknown or not derived from `base`.
SmartPtr<AttrContainer> AttrContainer::createByName(const String& className, const YxClass* base)
{
    const auto container = construct<AttrContainer>(className, base);
    if (container)
        container->init(CreateType::New, nullptr);
    return container;
}

// Measures the height after the block, when all that the container holds is in place. Too great a
// height replaces whatever result the block gave.
Result AttrContainer::readBlockInto(AttrContainer& container, ModelInFormat& in)
{
    const Result result = in.readBlock([&] { return container.readFrom(in); });
    in.context().bookInitRead(container);
    // Shared fields can chain containers without nesting blocks, and deep enough to overflow the stack.
    return recordHeight(container, in.context()) > MaxBlockDepth ? Result::OutOfRange : result;
}

// `readRecord` is virtual: a derived class sees each keyword first and passes on what it does not
// know.
Result AttrContainer::readFrom(ModelInFormat& in)
{
    return in.readRecords([&](std::string_view keyword) { return readRecord(in, keyword); });
}

Result AttrContainer::readRecord(ModelInFormat& in, std::string_view keyword)
{
    if (keyword == Key::Attr)
        return readAttribute(in);
    if (keyword == Key::Field || keyword == Key::SharedField || keyword == Key::PoolField || keyword == Key::NoField)
        return readField(in, keyword);
    return Result::UnknownKeyword;
}

Result AttrContainer::readAttribute(ModelInFormat& in)
{
    // Name and class are fetched in separate statements because their order in the file counts,
    // and the evaluation order of function arguments is not fixed.
    const auto name = in.get<String>();
    const auto stored = construct<Attribute>(in.get<String>());
    if (!stored)
        return Result::UnknownClass;
    const Result result = in.readBlock([&] { return stored->readFrom(in); });
    if (isSevere(result))
        return result;

    // The value goes into the container's own attribute, so that object stays the same one. A name
    // that the container lacks is added with the stored attribute itself, which keeps its value.
    if (Attribute* own = getAttrByName(name))
        own->copyValueFrom(*stored);
    else
        addAttribute(name, stored);
    return result;
}

// Reads one field in any of its four forms. `SharedField` refers to a number that an earlier
// `Field` record has introduced, so the order of these records in a file matters.
Result AttrContainer::readField(ModelInFormat& in, std::string_view keyword)
{
    const Token token = getFieldToken(in.get<String>());
    if (token == NoToken)
        return Result::UnknownKeyword;

    Result result = Result::Ok;
    SmartPtr<AttrContainer> value;
    if (keyword == Key::Field) {
        const auto number = in.get<size_t>();
        const auto className = in.get<String>();
        // What `init` has put there is filled rather than replaced, which keeps the links that `init` has made.
        AttrContainer* own = getField(token);
        // A count of 1 means that only this field holds the container. Filling one that is held
        // elsewhere too would change it for the other holder as well.
        const bool reusable = own && own->getRefCount() == 1 && classNameOf(*own) == className;
        value = reusable ? SmartPtr(own) : createByName(className, AttrContainer::Class());
        if (!value)
            return Result::UnknownClass;
        if (isSevere(result = readBlockInto(*value, in)))
            return result;
        // The number is registered once the block has been read without a severe error, so later
        // records can refer only to a container that is complete.
        in.context().addField(number, *value);
    } else if (keyword != Key::NoField) {
        value = keyword == Key::SharedField ? in.context().findField(in.get<size_t>()) : lookupField(in.get<Vec2i>());
        if (!value)
            return Result::NoUsableData;
    }
    // For `NoField` the value is still null here, which clears what `init` may have put into the
    // field.
    setField(token, value);
    return result;
}

Result AttrContainer::writeTo(ModelOutFormat& out) const
{
    Result result = Result::Ok;
    for (const auto& attribute : getAttributeList()) {
        // Actions and messages are passing requests; storing them would bring them back on
        // loading.
        if (attribute->getRole() != AttrRole::State)
            continue;
        out.writeValue(Key::Attr, attribute->getName(), classNameOf(*attribute));
        result = mergeResults(result, out.writeBlock([&] { return attribute->writeTo(out); }));
    }
    for (const Field& field : m_fields) {
        // `readField` finds a field by its name, so one with an empty name is left out.
        if (*field.name && !isSevere(result))
            result = mergeResults(result, writeField(out, field));
    }
    return result;
}

// Picks the shortest form that restores the field. The values follow in the order in which
// `readField` fetches them: name, number, class.
Result AttrContainer::writeField(ModelOutFormat& out, const Field& field) const
{
    const String name = field.name;
    // An empty field is written explicitly, since `init` may fill it in the new container on
    // reading.
    if (!field.value)
        return out.writeValue(Key::NoField, name).status();
    // No record at all, unlike for an empty field: on reading, the field keeps what `init` has put
    // there.
    if (const auto* object = dynamicCast<Object>(field.value.get()); object && !object->isPersistent())
        return Result::Ok;
    // Tested before numbering, so a container from the pool takes no number. A negative x means
    // that it is not in the pool.
    if (const Vec2i poolId = lookupToken(field.value); poolId.x >= 0)
        return out.writeValue(Key::PoolField, name, poolId).status();

    // The first field that reaches a container writes it in full. When a second field holds the
    // same one, it gets just the number, and reading joins both to one container again.
    const auto [number, isNew] = out.context().numberField(*field.value);
    if (!isNew)
        return out.writeValue(Key::SharedField, name, number).status();
    out.writeValue(Key::Field, name, number, classNameOf(*field.value));
    return out.writeBlock([&] { return field.value->writeTo(out); });
}

Result Object::readRecord(ModelInFormat& in, std::string_view keyword)
{
    // Replaces the identity generated at construction, so a loaded object keeps its stored one.
    if (keyword == Key::Uuid)
        return in.read(m_uuid);
    if (keyword == Key::Object)
        return readChild(in);
    if (keyword == Key::HiddenByUser) {
        m_hiddenByUser = in.get<int>() != 0;
        return in.status();
    }
    if (keyword != Key::ManipulatorSupport)
        return Base::readRecord(in, keyword);
    m_manipulatorSupport = in.get<unsigned>();
    return in.status();
}

// Reads the child with its whole subtree before attaching it. After a severe error `addChild` is
// not called and the child is dropped; a child that this object refuses turns the result into
// `NoUsableData`.
Result Object::readChild(ModelInFormat& in)
{
    const auto child = dynamicCast<Object>(createByName(in.get<String>(), Object::Class()));
    if (!child)
        return Result::UnknownClass;
    const Result result = readBlockInto(*child, in);
    return isSevere(result) || addChild(child) ? result : Result::NoUsableData;
}

Result Object::writeTo(ModelOutFormat& out) const
{
    Result result = Base::writeTo(out);
    out.writeValue(Key::Uuid, m_uuid).writeValue(Key::ManipulatorSupport, m_manipulatorSupport.load());
    // Only a hidden object carries it, so that one shown again is stored as it was before.
    if (m_hiddenByUser)
        out.writeValue(Key::HiddenByUser, 1);
    // A child that is not persistent is left out together with everything below it. After a severe
    // error no further child is written.
    for (const auto& child : getChildren()) {
        if (!child->isPersistent() || isSevere(result))
            continue;
        out.writeValue(Key::Object, classNameOf(*child));
        result = mergeResults(result, out.writeBlock([&] { return child->writeTo(out); }));
    }
    return result;
}

} // namespace Yx
