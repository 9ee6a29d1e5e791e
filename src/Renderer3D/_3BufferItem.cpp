#include "Renderer3D/_3BufferItem.h"

#include "base/OnScopeExit.h"

#include <limits>

namespace Yx3d {

_3BufferItem::_3BufferItem(size_t count, size_t elementSize, BufferKind kind) : m_elementSize(elementSize), m_kind(kind)
{
    if (!isDynamic())
        allocate(count);
}

void _3BufferItem::resize(size_t count)
{
    if (isDynamic() && count != m_count)
        allocate(count);
}

void _3BufferItem::allocate(size_t count)
{
    // Counts come from model files; a product that wraps round would give a buffer shorter than its count.
    if (stride() != 0 && count > std::numeric_limits<size_t>::max() / stride())
        throw std::bad_array_new_length();
    m_data = std::make_unique<std::byte[]>(count * stride());
    m_count = count;
}

bool _3BufferItem::setData(std::span<const std::byte> bytes)
{
    if (!lockForWrite())
        return false;
    const Yx::OnScopeExit unlock([this] { unlockWrite(); });

    // The new elements may be a part of the old ones.
    const size_t count = bytes.size() / stride();
    auto data = std::make_unique_for_overwrite<std::byte[]>(count * stride());
    std::copy_n(bytes.data(), count * stride(), data.get());
    m_data = std::move(data);
    m_count = count;
    return true;
}

bool _3BufferItem::lockForWrite() const
{
    uint16_t unlocked = 0;
    return m_locks.compare_exchange_strong(unlocked, Writing);
}

bool _3BufferItem::lockForRead() const
{
    uint16_t unlocked = 0;
    return m_locks.compare_exchange_strong(unlocked, Reading) || unlocked == Reading;
}

} // namespace Yx3d
