/*
 * Stands in for a window by keeping the last presented frame and a count of swaps, both under one
 * mutex. Present replaces the frame, raises the count and wakes the threads in waitForSwapCount.
 */
#include "window/OffscreenSurface.h"

#include "base/Locks.h"

namespace Yx {

OffscreenSurface::OffscreenSurface(Vec2i size, Vec2i position) : m_position(position)
{
    OffscreenSurface::resize(size);
}

void OffscreenSurface::resize(Vec2i size)
{
    // Keeps both sides at least 1: a request for 0 x 600 gives 1 x 600.
    m_size = Vec2i(std::max(size.x, 1), std::max(size.y, 1));
}

Frame OffscreenSurface::getFrame() const
{
    std::scoped_lock lock(m_frameMutex);
    return m_frame;
}

uint64_t OffscreenSurface::getSwapCount() const
{
    std::scoped_lock lock(m_frameMutex);
    return m_swapCount;
}

bool OffscreenSurface::waitForSwapCount(uint64_t count, std::chrono::milliseconds timeout) const
{
    const BlockingWait wait;
    std::unique_lock lock(m_frameMutex);
    // The count is tested before sleeping too, so swaps that have already happened are not missed.
    return m_swapped.wait_for(lock, timeout, [&] { return m_swapCount >= count; });
}

Frame OffscreenSurface::present(Frame frame)
{
    std::scoped_lock lock(m_frameMutex);
    // Exchanges the pixel buffers without copying them, which keeps the lock short.
    std::swap(m_frame, frame);
    ++m_swapCount;
    m_swapped.notify_all();
    return frame;
}

} // namespace Yx
