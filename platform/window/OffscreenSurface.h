#pragma once

#include "window/Surface.h"

#include <vector>

namespace Yx {

/// The pixels of a frame, top row first.
struct Frame {
    Vec2i size;
    std::vector<Rgba8> pixels;

    /// y counts downwards, as in a window.
    Rgba8 at(int x, int y) const { return pixels.at(size_t(y) * size.x + x); }
};

/// A surface that needs no display. It keeps the last frame that was swapped.
class OffscreenSurface : public Surface {
    KW_CLASS(OffscreenSurface, Surface)
public:
    explicit OffscreenSurface(Vec2i size, Vec2i position = {});

    Vec2i getSize() const override { return m_size; }
    void resize(Vec2i size) override;
    Vec2i getPosition() const override { return m_position; }

    /// Empty before the first swap. A resize leaves it as it is.
    Frame getFrame() const;
    uint64_t getSwapCount() const;
    /// Waits until there have been at least `count` swaps; false when the time ran out.
    bool waitForSwapCount(uint64_t count, std::chrono::milliseconds timeout) const;

    /// For GlContext::swapBuffers. Returns the frame before, whose memory can serve again.
    Frame present(Frame frame);

private:
    std::atomic<Vec2i> m_size;
    const Vec2i m_position;
    mutable std::mutex m_frameMutex;
    mutable std::condition_variable m_swapped;
    Frame m_frame;
    uint64_t m_swapCount = 0;
};

} // namespace Yx
