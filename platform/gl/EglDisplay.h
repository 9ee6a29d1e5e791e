#pragma once

#include "gl/GlContext.h"

namespace Yx {

/// The process's one connection to the driver: contexts can share objects only within one EGL display. That is the
/// X server's if there is one and it can do OpenGL, else one that has only off-screen surfaces. Never closed.
/// EGL's header clashes with the GL loader's, so its handles appear here as plain pointers.
struct EglDisplay {
    using Context = void*;
    using Drawable = void*;

    void* handle = nullptr;
    void* config = nullptr;
    /// Never current; it keeps the share group alive.
    Context shareRoot = nullptr;
    bool hasWindows = false;
    /// The driver draws with the processor.
    bool isSoftware = false;

    /// Null without usable OpenGL.
    static const EglDisplay* get();
    /// The EGL error of the latest step on the way to a display or a context; EGL_SUCCESS when it succeeded.
    static int lastFailure();
    static void* getProcAddress(const char* name);

    PixelFormat pixelFormat() const;
    Context createContext() const;
    void destroyContext(Context context) const;
    /// Null for a window that has gone.
    Drawable createDrawable(const Surface& surface, Vec2i size) const;
    /// Shows nothing: for a context whose window has gone, which still has to release what it holds.
    Drawable createStandIn() const;
    void destroyDrawable(Drawable drawable) const;
    /// Two nulls release the thread's context.
    bool makeCurrent(Context context, Drawable drawable) const;
    bool swapBuffers(Drawable drawable) const;
};

} // namespace Yx
