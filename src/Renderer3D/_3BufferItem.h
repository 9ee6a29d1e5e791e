#pragma once

#include "base/BaseNode.h"
#include "base/Vec.h"
#include "view3d/Yx3d.h"

#include <memory>
#include <ranges>
#include <span>

namespace Yx3d {

enum class BufferKind : unsigned {
    Dynamic = 0,       ///< Starts empty; `resize` gives it room.
    Static = 1,        ///< Keeps the count it was made with.
    SingleIndex = 2,   ///< Static, for indices.
    MultipleIndex = 3, ///< Dynamic, with four bytes an element.
};

/// One array of a geometry, in system memory: Vec3f positions or normals, uint32_t indices, Rgb8 colours or Vec2f
/// texture coordinates. Fill and read it through BufferWriter and BufferReader. Their locks mark an access in
/// progress and never wait; it is the scene lock that keeps threads apart.
class _3BufferItem : public BaseNode {
    KW_CLASS(_3BufferItem, BaseNode)
public:
    /// The elements are zero. A dynamic kind ignores `count`.
    _3BufferItem(size_t count, size_t elementSize, BufferKind kind);

    /// A new item with a copy of `values`.
    template <std::ranges::contiguous_range Range>
    static SmartPtr<_3BufferItem> from(const Range& values, BufferKind kind = BufferKind::Static)
    {
        auto item = make<_3BufferItem>(0, sizeof(std::ranges::range_value_t<Range>), kind);
        item->assign(values);
        return item;
    }

    /// Replaces the elements and their count, whatever the kind. False, and no change, while the item is locked.
    template <std::ranges::contiguous_range Range>
    bool assign(const Range& values)
    {
        return setData(std::as_bytes(std::span(values)));
    }

    /// For the dynamic kinds. A new count drops the contents.
    void resize(size_t count);

    size_t getCount() const { return m_count; }
    size_t getElementSize() const { return m_elementSize; }
    BufferKind getKind() const { return m_kind; }
    bool isDynamic() const { return m_kind == BufferKind::Dynamic || m_kind == BufferKind::MultipleIndex; }

    /// The memory as so many T as fit, without regard to the locks.
    template <class T>
    std::span<const T> getElements() const
    {
        return elementsAs<const T>();
    }

private:
    template <class T>
    friend class BufferLock;

    enum LockFlag : uint16_t { Writing = 1, Reading = 2 };

    bool lockForWrite() const;
    bool lockForRead() const;
    void unlockWrite() const { m_locks &= uint16_t(~Writing); }
    /// Reading is one mark for all readers, not a count.
    void unlockRead() const { m_locks &= uint16_t(~Reading); }

    template <class T>
    std::span<T> elementsAs() const
    {
        return {reinterpret_cast<T*>(m_data.get()), m_count * stride() / sizeof(T)};
    }
    size_t stride() const { return m_kind == BufferKind::MultipleIndex ? sizeof(uint32_t) : m_elementSize; }
    void allocate(size_t count);
    bool setData(std::span<const std::byte> bytes);

    const size_t m_elementSize;
    const BufferKind m_kind;
    size_t m_count = 0;
    std::unique_ptr<std::byte[]> m_data;
    mutable std::atomic<uint16_t> m_locks = 0;
};

/// The elements of an item, locked for a scope: for reading when T is const, else for writing.
/// False and empty when the item is null, is being written, or (for a writer) is being read.
template <class T>
class [[nodiscard]] BufferLock : public std::span<T> {
    static constexpr bool IsReader = std::is_const_v<T>;
    using Item = std::conditional_t<IsReader, const _3BufferItem, _3BufferItem>;

public:
    explicit BufferLock(Item* item)
    {
        if (item && (IsReader ? item->lockForRead() : item->lockForWrite())) {
            m_item = item;
            std::span<T>::operator=(item->template elementsAs<T>());
        }
    }
    BufferLock(const BufferLock&) = delete;
    ~BufferLock()
    {
        if (m_item)
            IsReader ? m_item->unlockRead() : m_item->unlockWrite();
    }

    explicit operator bool() const { return m_item != nullptr; }

private:
    SmartPtr<Item> m_item;
};

/// `BufferWriter<Vec3f> vertices(item); vertices[0] = ...;`
template <class T>
using BufferWriter = BufferLock<T>;

/// `for (uint32_t index : BufferReader<uint32_t>(item)) ...`
template <class T>
using BufferReader = BufferLock<const T>;

} // namespace Yx3d
