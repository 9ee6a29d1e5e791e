/*
 * Stores a model's shared containers in six lists, chosen by class, and reads them from a model
 * file. An id is the pair of index and list number, so whatever moves elements within a list makes
 * earlier ids useless. Each list has its own mutex, and the pool adds only an atomic counter that
 * blocks `add`. An import runs as `importBegin`, `readFrom`, `importEnd`: the old elements step
 * aside, the file's take the indices it names, and the old ones are appended.
 */
#include "view3d/scene/_3DataPool.h"

#include "model/Functors.h"
#include "storage/FormatContexts.h"
#include "storage/ModelInFormat.h"
#include "view3d/material/_3Appearance.h"
#include "view3d/material/_3Texture.h"
#include "view3d/scene/_3DataContainer.h"
#include "view3d/scene/_3Geometry.h"

namespace Yx3d {

void _3DataList::addElement(_3AttrContainer* element)
{
    if (!element)
        return;
    const std::scoped_lock lock(m_mutex);
    // NoSlot is the largest size_t, so without a free slot the minimum is the size, which appends.
    // With three elements that gives 3; with slot 1 freed it gives 1.
    exchange(std::min(m_firstFree, m_elements.size()), element);
}

void _3DataList::setElement(_3AttrContainer* element, size_t index)
{
    if (!element)
        return;
    SmartPtr<_3AttrContainer> replaced; // Outlives the lock.
    const std::scoped_lock lock(m_mutex);
    replaced = exchange(index, element);
}

// Expects the caller to hold `m_mutex`, and returns the old element so that the caller can release
// it after unlocking. Slots that the growth leaves empty are not entered in `m_firstFree`: index 5
// in an empty list leaves 0 to 4 empty, and the next `addElement` takes 6.
SmartPtr<_3AttrContainer> _3DataList::exchange(size_t index, _3AttrContainer* element)
{
    if (index >= m_elements.size())
        m_elements.resize(index + 1);
    auto replaced = std::exchange(m_elements[index], element);
    // `m_firstFree` must name an empty slot or be NoSlot, so once its slot is filled it moves on
    // to the next empty one.
    if (index == m_firstFree) {
        while (m_firstFree < m_elements.size() && m_elements[m_firstFree])
            ++m_firstFree;
        if (m_firstFree == m_elements.size())
            m_firstFree = NoSlot;
    }
    return replaced;
}

_3AttrContainer* _3DataList::getElement(size_t index) const
{
    const std::scoped_lock lock(m_mutex);
    return index < m_elements.size() ? m_elements[index].get() : nullptr;
}

size_t _3DataList::getNumElements() const
{
    const std::scoped_lock lock(m_mutex);
    return m_elements.size();
}

int _3DataList::lookupToken(const BaseNode* element) const
{
    const std::scoped_lock lock(m_mutex);
    const auto entry = m_reverseMap.find(element);
    return entry == m_reverseMap.end() ? NotFound : entry->second;
}

void _3DataList::setupReverseAccess()
{
    const std::scoped_lock lock(m_mutex);
    m_reverseMap.clear();
    for (size_t index = 0; index < m_elements.size(); ++index) {
        // `try_emplace` keeps the first entry, so an element in slots 2 and 5 is found as 2.
        if (m_elements[index])
            m_reverseMap.try_emplace(m_elements[index].get(), static_cast<int>(index));
    }
}

void _3DataList::clearReverseAccess()
{
    const std::scoped_lock lock(m_mutex);
    m_reverseMap.clear();
}

void _3DataList::collectGarbage()
{
    Elements garbage; // Outlives the lock.
    const std::scoped_lock lock(m_mutex);
    for (size_t index = 0; index < m_elements.size(); ++index) {
        // A count of 1 is the list's own reference. An element held only by another piece of
        // garbage still counts 2 here, since the garbage is released after the loop; it takes a
        // further call to free it.
        if (m_elements[index] && m_elements[index]->getRefCount() == 1) {
            // Has to come before the move, which empties the slot. A key left behind could match a
            // later object at the same address.
            m_reverseMap.erase(m_elements[index].get());
            garbage.push_back(std::move(m_elements[index]));
            m_firstFree = std::min(m_firstFree, index);
        }
    }
}

void _3DataList::compressData()
{
    const std::scoped_lock lock(m_mutex);
    std::erase_if(m_elements, [](const auto& element) { return !element; });
    // The indices have changed: [A, null, B] becomes [A, B], and B goes from 2 to 1. Lookups find
    // nothing until `setupReverseAccess` runs again.
    m_reverseMap.clear();
    m_firstFree = NoSlot;
}

_3DataList::Elements _3DataList::clearAll()
{
    const std::scoped_lock lock(m_mutex);
    m_reverseMap.clear();
    m_firstFree = NoSlot;
    return std::exchange(m_elements, {});
}

namespace {

// The position in `Kinds` is the number of the list and the y of an id; `keyword` names the list
// in a model file.
struct Kind {
    const YxClass* (*type)();
    std::string_view keyword;
};

/// In the order of TypeOfElement.
constexpr std::array<Kind, _3DataPool::NumLists> Kinds{{{_3DataContainer::Class, "DataContainer"},
                                                        {_3Appearance::Class, "Appearances"},
                                                        {_3Material::Class, "Materials"},
                                                        {_3Geometry::Class, "Geometries"},
                                                        {_3Texture::Class, "Textures"},
                                                        {TextureSettings::Class, "TextureSettings"}}};

constexpr std::string_view PoolKey = "_3DataPool", ElementKey = "Token";

/// A list grows to the index that a file names, so a damaged one must not name any.
constexpr int64_t MaxStoredIndex = 1 << 22;

std::optional<size_t> findList(const auto& matches)
{
    const auto kind = std::ranges::find_if(Kinds, matches);
    return kind == Kinds.end() ? std::nullopt : std::optional<size_t>(kind - Kinds.begin());
}

// The first kind that the class derives from wins. Null matches none, so `add` refuses it and
// `lookupToken` gives NoPoolId.
std::optional<size_t> listFor(const BaseNode* element)
{
    return findList([&](const Kind& kind) { return element && element->getClassType()->isDerivedFrom(kind.type()); });
}

} // namespace

bool _3DataPool::add(_3AttrContainer* element)
{
    const auto list = listFor(element);
    if (!list || m_blockAccess != 0)
        return false;
    m_lists[*list].addElement(element);
    return true;
}

Vec2i _3DataPool::lookupToken(const BaseNode* element) const
{
    const auto list = listFor(element);
    // An appearance at index 7 gives {7, 1}, or {-1, 1} without reverse access, which `getNode`
    // answers with null.
    return list ? Vec2i{m_lists[*list].lookupToken(element), static_cast<int>(*list)} : Yx::AttrContainer::NoPoolId;
}

_3AttrContainer* _3DataPool::getNode(Vec2i id) const
{
    // Checked before the casts, which would turn a negative number into a huge index. An x past
    // the end is left to `getElement`.
    if (id.x < 0 || id.y < 0 || id.y >= static_cast<int>(NumLists))
        return nullptr;
    return m_lists[static_cast<size_t>(id.y)].getElement(static_cast<size_t>(id.x));
}

size_t _3DataPool::getNumElements() const
{
    size_t count = 0;
    for (const _3DataList& list : m_lists)
        count += list.getNumElements();
    return count;
}

void _3DataPool::setupReverseAccess()
{
    std::ranges::for_each(m_lists, &_3DataList::setupReverseAccess);
}

void _3DataPool::clearReverseAccess()
{
    std::ranges::for_each(m_lists, &_3DataList::clearReverseAccess);
}

void _3DataPool::clearAll()
{
    std::ranges::for_each(m_lists, &_3DataList::clearAll);
    m_blockAccess = 0;
}

void _3DataPool::decBlockAccess()
{
    // `clearAll` may have lifted the block already.
    unsigned count = m_blockAccess;
    // A failed exchange reloads `count`, so the test for zero is repeated. Going below zero would
    // wrap to the largest unsigned and block `add` for good.
    while (count > 0 && !m_blockAccess.compare_exchange_weak(count, count - 1)) {
    }
}

void _3DataPool::runGarbageCollection(bool now)
{
    // Every id handed out before may name another element afterwards. The thread holds a reference
    // to the pool, which keeps it alive until the work is done.
    if (now)
        std::ranges::for_each(m_lists, &_3DataList::compressData);
    else
        Yx::spawnFunctorThread([self = SmartPtr(this)] { self->runGarbageCollection(true); });
}

// Must be paired with `importEnd`, as a second call would overwrite the stash and release what it
// held.
void _3DataPool::importBegin()
{
    for (size_t list = 0; list < NumLists; ++list)
        m_importStash[list] = m_lists[list].clearAll();
}

void _3DataPool::importEnd()
{
    for (size_t list = 0; list < NumLists; ++list) {
        // Goes past `add`, so a block does not stop it. Null slots are skipped: behind three
        // elements from the file, [A, null, B] lands at 3 and 4.
        for (const auto& element : std::exchange(m_importStash[list], {}))
            m_lists[list].addElement(element);
    }
}

Result _3DataPool::readFrom(Yx::ModelInFormat& in)
{
    return in.readRecords([&](std::string_view keyword) {
        if (const auto list = findList([&](const Kind& kind) { return kind.keyword == keyword; }))
            return in.readBlock([&] { return readType(in, *list); });
        return keyword == PoolKey ? Result::Ok : Result::UnexpectedKeyword;
    });
}

Result _3DataPool::readType(Yx::ModelInFormat& in, size_t list)
{
    return in.readRecords([&](std::string_view keyword) {
        return keyword == ElementKey ? readElement(in, list) : Result::UnexpectedKeyword;
    });
}

Result _3DataPool::readElement(Yx::ModelInFormat& in, size_t list)
{
    int64_t index = 0;
    String className;
    if (const Result result = in.read(index, className); result != Result::Ok)
        return result;
    // Allows 0 to 4,194,304, and is tested before the index can make the list grow.
    if (index < 0 || index > MaxStoredIndex)
        return Result::OutOfRange;
    const auto element = dynamicCast<_3AttrContainer>(Yx::AttrContainer::createByName(className, Kinds[list].type()));
    if (!element)
        return Result::WrongKind;

    // It gets its id only when it is complete, so no file can make one that holds itself.
    const Result result = Yx::AttrContainer::readBlockInto(*element, in);
    // A result that is not severe still stores the element and is passed on. If the file names an
    // index twice, the later element replaces the earlier.
    if (!isSevere(result))
        m_lists[list].setElement(element, static_cast<size_t>(index));
    return result;
}

} // namespace Yx3d
