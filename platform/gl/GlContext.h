#pragma once

#include "window/Surface.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Tgx {
class Target;
}

namespace Yx {

/// The one format of all surfaces. It always counts as accelerated, whatever the driver.
struct PixelFormat {
    int colorBits = 0, alphaBits = 0, depthBits = 0, stencilBits = 0;
};

/// An OpenGL context of the compatibility profile that draws to one surface. All contexts share their textures,
/// buffers, programs and display lists, which therefore outlive any one of them.
/// Current on one thread at a time; destroy it there, or while it is current nowhere.
class GlContext {
public:
    /// Makes a context current for a scope, then gives the thread back the one it had.
    class Current {
    public:
        explicit Current(GlContext& context) : m_previous(current()), m_succeeded(context.makeCurrent()) {}
        Current(const Current&) = delete;
        ~Current();
        explicit operator bool() const { return m_succeeded; }

    private:
        GlContext* m_previous;
        bool m_succeeded;
    };

    /// While it lives, pixel reads and copies of the current context see the last swapped frame.
    /// Use it in place of GL_FRONT, which EGL surfaces do not have.
    class ReadFrontBuffer {
    public:
        ReadFrontBuffer();
        ReadFrontBuffer(const ReadFrontBuffer&) = delete;
        ~ReadFrontBuffer();

    private:
        int m_previousFramebuffer;
    };

    /// Never used twice in a process, and never 0.
    using Id = uint64_t;

    /// Empty when the machine has no usable OpenGL (Result::NoOpenGl).
    static std::optional<PixelFormat> pixelFormat();
    /// Null when there is no usable OpenGL, or the surface cannot be drawn to.
    static std::unique_ptr<GlContext> create(SmartPtr<Surface> surface);
    /// Why the latest `create` of the process made no context, as a sentence for the user: a lack of memory, which
    /// a limit on the process's memory brings about as often as a busy machine, or a driver that is missing. Empty
    /// where a driver started and made no context, as one that is too old does.
    static std::string whyNotCreated();
    GlContext(const GlContext&) = delete;
    ~GlContext();

    /// Also adapts the default framebuffer to a resized surface: call it before each frame, current or not.
    /// False when nothing can be drawn to the surface. Where that is because its window has gone, the context is
    /// current all the same, on a drawable that shows nothing, so that what it holds can still be released.
    bool makeCurrent();
    static void releaseCurrent();
    /// The calling thread's context, or null.
    static GlContext* current();

    /// A driver that draws with the processor serves one thread at a time, the one that holds the turn: any thread
    /// that has a context current, except while it waits for another thread (Yx::BlockingWait). Always false with
    /// other drivers.
    static bool holdsTurn();
    /// Lets the threads that wait for the turn draw first; the context stays current. For a thread that draws frame
    /// after frame.
    static void passTurn();
    /// Another thread waits for the turn, which `passTurn` would then give it.
    static bool isTurnWanted();

    /// Shows what was drawn into GL_BACK. The context must be current.
    bool swapBuffers();
    /// Shows the last swapped frame once more, as where something that covered the window has gone; GL_BACK then
    /// holds it. False before the first swap. The context must be current.
    bool swapLastPictureAgain();

    Surface* getSurface() const { return m_surface; }
    Id getId() const { return m_id; }

    /// An entry point of the driver; null for a name that OpenGL does not have.
    static void* getProcAddress(const char* name);

    /// Runs `deletion` of a shared GL object: now when the thread has a context, else when one next becomes current.
    static void deleteShared(std::function<void()> deletion);
    /// The same for an object that belongs to one context; dropped when that context is gone.
    static void deleteIn(Id context, std::function<void()> deletion);

private:
    GlContext(SmartPtr<Surface> surface, void* context);
    bool fitDrawableToSurface();
    void moveToStandIn();
    void destroyDrawable();
    void copyToFrontBuffer();
    /// Of the default framebuffer (0), GL_BACK.
    static void blitColor(unsigned from, unsigned to, Vec2i size);

    const SmartPtr<Surface> m_surface;
    const Id m_id;
    void* const m_context;
    void* m_drawable = nullptr;
    Vec2i m_drawableSize;
    bool m_onStandIn = false; ///< The surface's window has gone.
    std::unique_ptr<Tgx::Target> m_frontBuffer;
    std::vector<Rgba8> m_sparePixels; ///< For the next frame of an off-screen surface.
};

} // namespace Yx
