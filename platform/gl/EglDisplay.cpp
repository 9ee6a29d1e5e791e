/*
 * Opens one driver connection for the process, trying the X server first, then graphics devices,
 * then Mesa's surfaceless platform. A candidate counts once it is initialised, has a suitable
 * config and yields a share root; one that falls short is dropped for the next. Contexts made
 * later take the config and share root found here, which puts their objects in one share group.
 * Steps that pass through noted() leave their EGL code in a process-wide variable, to be asked for
 * afterwards.
 */
#include "gl/EglDisplay.h"

#include "window/X11Surface.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <algorithm>
#include <array>
#include <atomic>
#include <string_view>

namespace Yx {
namespace {

constexpr int ChannelBits = 8;

std::atomic<EGLint>& lastError()
{
    static std::atomic<EGLint> error = EGL_SUCCESS;
    return error;
}

/// Keeps EGL's reason for a step that failed, until a later step succeeds.
template <class Value>
Value noted(Value value, Value failed)
{
    // eglGetError hands out the calling thread's code and resets it, so it is asked before another
    // EGL call is made.
    lastError() = value == failed ? eglGetError() : EGL_SUCCESS;
    return value;
}

bool hasClientExtension(std::string_view name)
{
    // Without client extensions this query gives null, which counts as not having the extension.
    // The search accepts parts of names: "_platform_x11" finds both the EXT and the KHR spelling.
    const char* extensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    return extensions && std::string_view(extensions).find(name) != std::string_view::npos;
}

int attribute(EGLDisplay display, EGLConfig config, EGLint name)
{
    EGLint value = 0;
    eglGetConfigAttrib(display, config, name, &value);
    return value;
}

/// 8-bit RGBA with the best depth and stencil buffers to be had.
EGLConfig chooseConfig(EGLDisplay display, EGLint surfaceTypes)
{
    // The sizes asked for are minimums, so the loop goes from the richest pair, 24 and 8 bits,
    // down to 16 bits of depth without stencil. The first pair with a match wins.
    for (const auto& [depthBits, stencilBits] : {std::pair(24, 8), {16, 1}, {16, 0}}) {
        const EGLint wanted[][2] = {{EGL_SURFACE_TYPE, surfaceTypes}, {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT},
                                    {EGL_ALPHA_SIZE, ChannelBits},    {EGL_DEPTH_SIZE, depthBits},
                                    {EGL_STENCIL_SIZE, stencilBits},  {EGL_NONE}};
        std::array<EGLConfig, 128> configs;
        EGLint count = 0;
        eglChooseConfig(display, wanted[0], configs.data(), configs.size(), &count);
        // EGL sorts deeper colours first, so a 64-bit format may head the list. Demanding exactly
        // 4 * 8 = 32 bits passes over it.
        for (EGLint i = 0; i < count; ++i)
            if (attribute(display, configs[i], EGL_BUFFER_SIZE) == 4 * ChannelBits)
                return configs[i];
    }
    return nullptr;
}

/// Asks a throwaway context for the renderer's name, which only a current context can tell.
bool drawsWithProcessor(const EglDisplay& display)
{
    constexpr unsigned RendererName = 0x1F01; // GL_RENDERER; the GL loader's header clashes with EGL's
    using GetString = const unsigned char* (*)(unsigned);
    const auto getString = reinterpret_cast<GetString>(eglGetProcAddress("glGetString"));
    const EGLint size[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
    const EGLSurface surface = eglCreatePbufferSurface(display.handle, display.config, size);
    const EGLContext context = eglCreateContext(display.handle, display.config, EGL_NO_CONTEXT, nullptr);
    std::string_view renderer;
    if (getString && surface != EGL_NO_SURFACE && context != EGL_NO_CONTEXT &&
        eglMakeCurrent(display.handle, surface, surface, context)) {
        if (const auto* name = getString(RendererName))
            renderer = reinterpret_cast<const char*>(name);
    }
    // The name is text that belongs to the driver, so it is searched before the context is
    // released. If a step above failed it is empty, and the driver counts as hardware.
    const bool software = std::ranges::any_of(std::array{"llvmpipe", "softpipe", "swrast"}, [&](const char* kind) {
        return renderer.find(kind) != std::string_view::npos;
    });
    eglMakeCurrent(display.handle, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context != EGL_NO_CONTEXT)
        eglDestroyContext(display.handle, context);
    if (surface != EGL_NO_SURFACE)
        eglDestroySurface(display.handle, surface);
    return software;
}

std::optional<EglDisplay> open(EGLenum platform, void* native)
{
    EglDisplay display{.handle = eglGetPlatformDisplay(platform, native, nullptr),
                       .hasWindows = platform == EGL_PLATFORM_X11_EXT};
    if (noted(display.handle, EGL_NO_DISPLAY) == EGL_NO_DISPLAY ||
        !noted(eglInitialize(display.handle, nullptr, nullptr), EGLBoolean(EGL_FALSE)))
        return std::nullopt;
    display.config = chooseConfig(display.handle, EGL_PBUFFER_BIT | (display.hasWindows ? EGL_WINDOW_BIT : 0));
    if (display.config && eglBindAPI(EGL_OPENGL_API)) {
        // The share root is still null here, so this context starts the share group. The call also
        // binds desktop OpenGL for the thread, which the probe's own context relies on.
        display.shareRoot = display.createContext();
        display.isSoftware = drawsWithProcessor(display);
    }
    if (display.shareRoot != EGL_NO_CONTEXT)
        return display;
    eglTerminate(display.handle);
    return std::nullopt;
}

/// Some hardware drivers work without a display only this way.
std::optional<EglDisplay> openFirstDevice()
{
    const auto queryDevices = reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
    std::array<EGLDeviceEXT, 8> devices;
    EGLint count = 0;
    if (queryDevices)
        queryDevices(devices.size(), devices.data(), &count);
    for (EGLint i = 0; i < count; ++i)
        if (auto display = open(EGL_PLATFORM_DEVICE_EXT, devices[i]))
            return display;
    return std::nullopt;
}

std::optional<EglDisplay> openBest()
{
    std::optional<EglDisplay> display;
    // An X server without usable OpenGL does not end the search: open() gives nothing and the next
    // kind is tried.
    if (hasClientExtension("_platform_x11") && X11Surface::connection())
        display = open(EGL_PLATFORM_X11_EXT, X11Surface::connection());
    if (!display && hasClientExtension("EGL_EXT_platform_device"))
        display = openFirstDevice();
    if (!display && hasClientExtension("EGL_MESA_platform_surfaceless"))
        display = open(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY);
    return display;
}

} // namespace

const EglDisplay* EglDisplay::get()
{
    // Initialised once, even when threads arrive together. A failure is kept as well, so a later
    // call does not search again.
    static const std::optional<EglDisplay> display = openBest();
    return display ? &*display : nullptr;
}

void* EglDisplay::getProcAddress(const char* name)
{
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

PixelFormat EglDisplay::pixelFormat() const
{
    // The buffer size counts alpha too, so the chosen config reports 32 colour bits, not 24.
    return {.colorBits = attribute(handle, config, EGL_BUFFER_SIZE),
            .alphaBits = attribute(handle, config, EGL_ALPHA_SIZE),
            .depthBits = attribute(handle, config, EGL_DEPTH_SIZE),
            .stencilBits = attribute(handle, config, EGL_STENCIL_SIZE)};
}

// The bound API belongs to the thread and starts out as OpenGL ES, so it is bound before each
// creation. A failure of either step is noted and gives a null context.
EGLContext EglDisplay::createContext() const
{
    // Asking for no version gives the highest one that has the compatibility profile.
    if (!noted(eglBindAPI(EGL_OPENGL_API), EGLBoolean(EGL_FALSE)))
        return EGL_NO_CONTEXT;
    return noted(eglCreateContext(handle, config, shareRoot, nullptr), EGL_NO_CONTEXT);
}

int EglDisplay::lastFailure()
{
    return lastError();
}

EGLSurface EglDisplay::createDrawable(const Surface& surface, Vec2i size) const
{
    if (const auto* window = dynamicCast<X11Surface>(&surface)) {
        X11Surface::WindowId id = window->getWindowId();
        EGLSurface drawable = EGL_NO_SURFACE;
        // The id goes in by address, as EGL's X11 platform expects. The drawable stays null if the
        // display has no windows or the callback does not run.
        if (hasWindows)
            window->whileWindowExists([&] { drawable = eglCreatePlatformWindowSurface(handle, config, &id, nullptr); });
        return drawable;
    }
    const EGLint attributes[] = {EGL_WIDTH, size.x, EGL_HEIGHT, size.y, EGL_NONE};
    return eglCreatePbufferSurface(handle, config, attributes);
}

EGLSurface EglDisplay::createStandIn() const
{
    const EGLint attributes[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
    return eglCreatePbufferSurface(handle, config, attributes);
}

void EglDisplay::destroyContext(Context context) const
{
    eglDestroyContext(handle, context);
}

void EglDisplay::destroyDrawable(Drawable drawable) const
{
    eglDestroySurface(handle, drawable);
}

bool EglDisplay::makeCurrent(Context context, Drawable drawable) const
{
    // The thread may not have used EGL before, and eglMakeCurrent without a context releases that
    // of the bound API, so binding comes first in both cases.
    return eglBindAPI(EGL_OPENGL_API) && eglMakeCurrent(handle, drawable, drawable, context);
}

bool EglDisplay::swapBuffers(Drawable drawable) const
{
    return eglSwapBuffers(handle, drawable);
}

} // namespace Yx
