/*
 * Holds the process's single buffer manager and the stored result of a one-time OpenGL check, both
 * guarded by one lock. Calls to init, the and checkOpenGl meet in checkOpenGlOnce, which runs the
 * check only while no result is stored. Once putOffOpenGlCheck has been called, init passes
 * without a result until checkOpenGl stores one, and from then on reports that. Releasing the
 * instance clears the manager, the result and the failure text, but the put-off flag stays set.
 */
#include "Renderer3D/_3BufferManager.h"

#include "Renderer3D/GLRender3D.h"
#include "Renderer3D/GLTextureManager.h"
#include "Renderer3D/YXGLExtensionManager.h"
#include "gl/GlContext.h"
#include "gl/Tgx.h"
#include "window/OffscreenSurface.h"

namespace Yx3d {

namespace {

struct Holder {
    // Recursive because the() calls init() while it already holds the lock.
    std::recursive_mutex mutex;
    SmartPtr<_i3BufferManager> bufferManager;
    bool checkPutOff = false;
    // Empty until the check has run. A failure is stored too, so it is not tried again before
    // releaseInstance.
    std::optional<Result> startUpResult;
    String startUpFailure;
};

Holder& holder()
{
    // Never destroyed: the library object releases the manager while statics are being torn down.
    static auto* const instance = new Holder;
    return *instance;
}

/// NoOpenGl with the reason in `failure` when the driver gave one.
Result startUpCheck(String& failure)
{
    constexpr Vec2i HiddenSurfaceSize{320, 240};
    const auto context = Yx::GlContext::create(make<Yx::OffscreenSurface>(HiddenSurfaceSize));
    if (!context) {
        failure = Yx::GlContext::whyNotCreated();
        return Result::NoOpenGl;
    }
    // Loading the functions and asking for the version need a current context. Declared after the
    // context, so it ends before the context goes.
    const Yx::GlContext::Current current(*context);
    if (!current)
        return Result::ContextFailed;
    if (!Tgx::ogl_LoadFunctions() || !Tgx::hasVersion(4, 1))
        return Result::NoOpenGl;

    GLTextureManager::init(YXGLExtensionManager::the());
    GLRender3D::initStaticCapabilities();
    return Result::Ok;
}

/// Under the holder's lock.
Result checkOpenGlOnce(Holder& held)
{
    // Made before the check, so that the() has a manager to return even when the check fails.
    if (!held.bufferManager)
        held.bufferManager = make<_3BufferManagerSYS>();
    if (!held.startUpResult)
        held.startUpResult = startUpCheck(held.startUpFailure);
    return *held.startUpResult;
}

} // namespace

SmartPtr<_3BufferItem> _3BufferManagerSYS::createBufferItem(size_t count, size_t elementSize, BufferKind kind)
{
    try {
        return kind <= BufferKind::MultipleIndex ? make<_3BufferItem>(count, elementSize, kind) : nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

Result _3BufferManager::init()
{
    Holder& held = holder();
    const std::scoped_lock lock(held.mutex);
    if (held.checkPutOff && !held.startUpResult) {
        if (!held.bufferManager)
            held.bufferManager = make<_3BufferManagerSYS>();
        return Result::Ok;
    }
    return checkOpenGlOnce(held);
}

void _3BufferManager::putOffOpenGlCheck()
{
    Holder& held = holder();
    const std::scoped_lock lock(held.mutex);
    held.checkPutOff = true;
}

Result _3BufferManager::checkOpenGl()
{
    Holder& held = holder();
    const std::scoped_lock lock(held.mutex);
    return checkOpenGlOnce(held);
}

String _3BufferManager::getStartUpFailure()
{
    Holder& held = holder();
    const std::scoped_lock lock(held.mutex);
    return held.startUpFailure;
}

SmartPtr<_i3BufferManager> _3BufferManager::the()
{
    // Held across both steps, so that no other thread can release the manager between init and the
    // read.
    const std::scoped_lock lock(holder().mutex);
    init();
    return holder().bufferManager;
}

void _3BufferManager::releaseInstance()
{
    Holder& held = holder();
    const std::scoped_lock lock(held.mutex);
    held.bufferManager.reset();
    held.startUpResult.reset();
    held.startUpFailure = {};
}

} // namespace Yx3d
