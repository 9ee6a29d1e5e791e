#pragma once

#include "base/Result.h"
#include "view3d/scene/_3AttrContainer.h"

#include <unordered_map>

namespace Yx {
class ModelInFormat;
}

namespace Yx3d {

/// Containers by index, with free slots that are used again. Any thread.
class _3DataList {
public:
    using Elements = std::vector<SmartPtr<_3AttrContainer>>;
    static constexpr int NotFound = -1;

    /// Takes the lowest slot that `collectGarbage` has freed, or appends. Null is ignored.
    void addElement(_3AttrContainer* element);
    /// Grows the list if need be. Null is ignored.
    void setElement(_3AttrContainer* element, size_t index);
    /// Null for a free slot, and past the end.
    _3AttrContainer* getElement(size_t index) const;
    /// Counts the free slots too.
    size_t getNumElements() const;

    /// The element's lowest index at the time of `setupReverseAccess`; NotFound before that.
    int lookupToken(const BaseNode* element) const;
    void setupReverseAccess();
    void clearReverseAccess();

    /// Frees the slots of the elements that nobody else holds.
    void collectGarbage();
    /// Closes the gaps, which changes the indices.
    void compressData();
    /// Returns what the list held.
    Elements clearAll();

private:
    static constexpr size_t NoSlot = SIZE_MAX;

    SmartPtr<_3AttrContainer> exchange(size_t index, _3AttrContainer* element);

    mutable std::mutex m_mutex;
    Elements m_elements;
    size_t m_firstFree = NoSlot;
    std::unordered_map<const BaseNode*, int> m_reverseMap;
};

/// A model's shared containers, in one list for each kind. A model file may fill it, and its nodes then refer to
/// the containers by id: the index as x and the list's number as y. Any thread.
class _3DataPool : public BaseNode {
    KW_CLASS(_3DataPool, BaseNode)
public:
    enum class TypeOfElement { DataContainers, Appearances, Materials, Geometries, Textures, TextureSettings };
    static constexpr size_t NumLists = 6;

    const _3DataList& getList(TypeOfElement type) const { return m_lists[static_cast<size_t>(type)]; }

    /// Puts a container into the list for its class. False while access is blocked, and for a class without a list.
    bool add(_3AttrContainer* element);
    /// NoPoolId for a class without a list. The index is -1 unless reverse access is set up and knows the element.
    Vec2i lookupToken(const BaseNode* element) const;
    /// Null for an id that names nothing.
    _3AttrContainer* getNode(Vec2i id) const;
    size_t getNumElements() const;

    void setupReverseAccess();
    void clearReverseAccess();
    /// Also lifts the block.
    void clearAll();

    /// Only closes the gaps of all lists: at once, or on a thread of its own.
    void runGarbageCollection(bool now);
    /// Releases those of one kind that nobody else holds.
    void runGarbageCollection(TypeOfElement type) { m_lists[static_cast<size_t>(type)].collectGarbage(); }

    void incBlockAccess() { ++m_blockAccess; }
    void decBlockAccess();
    unsigned getBlockAccess() const { return m_blockAccess; }

    /// Sets the present elements aside, so that a file's indices can be used as they are. The loading thread only.
    void importBegin();
    /// Reads the pool's block of a model file. What was read before a failure stays.
    Result readFrom(Yx::ModelInFormat& in);
    /// Adds what was set aside behind what was read.
    void importEnd();

private:
    Result readType(Yx::ModelInFormat& in, size_t list);
    Result readElement(Yx::ModelInFormat& in, size_t list);

    std::array<_3DataList, NumLists> m_lists;
    std::array<_3DataList::Elements, NumLists> m_importStash;
    std::atomic<unsigned> m_blockAccess = 0;
};

} // namespace Yx3d
