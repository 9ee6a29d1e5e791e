#pragma once

#include "Renderer3D/_3BufferItem.h"
#include "base/Result.h"
#include "base/String.h"

namespace Yx3d {

/// Makes the arrays that geometries are drawn from. Any thread. To make one from values, see _3BufferItem::from.
class _i3BufferManager : public BaseNode {
    KW_CLASS(_i3BufferManager, BaseNode)
public:
    /// Null for an unknown kind, or when there is not enough memory.
    virtual SmartPtr<_3BufferItem> createBufferItem(size_t count, size_t elementSize, BufferKind kind) = 0;

    SmartPtr<_3BufferItem> createVec3fBuffer(size_t count, BufferKind kind = BufferKind::Static)
    {
        return createBufferItem(count, sizeof(Vec3f), kind);
    }
    SmartPtr<_3BufferItem> createUIntBuffer(size_t count, BufferKind kind = BufferKind::SingleIndex)
    {
        return createBufferItem(count, sizeof(uint32_t), kind);
    }
    SmartPtr<_3BufferItem> createColor3ubBuffer(size_t count, BufferKind kind = BufferKind::Static)
    {
        return createBufferItem(count, sizeof(Rgb8), kind);
    }
    SmartPtr<_3BufferItem> createVec2fBuffer(size_t count, BufferKind kind = BufferKind::Static)
    {
        return createBufferItem(count, sizeof(Vec2f), kind);
    }
};

/// Keeps the arrays in system memory.
class _3BufferManagerSYS : public _i3BufferManager {
    KW_CLASS(_3BufferManagerSYS, _i3BufferManager)
public:
    SmartPtr<_3BufferItem> createBufferItem(size_t count, size_t elementSize, BufferKind kind) override;
};

/// Holds the process's buffer manager, whose creation is also the library's check for a usable OpenGL. Any thread.
class _3BufferManager {
public:
    /// The first call makes the manager and reads the driver's capabilities through a context of its own; later calls
    /// repeat its result. NoOpenGl when the driver offers less than OpenGL 4.1, or no context can be made. Once the
    /// check is put off, the calls before it make only the manager, and pass.
    static Result init();
    /// For a program that may draw nothing, such as one that only reads and writes files: then the check makes no
    /// context until a view needs one, and a program under a tight limit of memory can run without.
    static void putOffOpenGlCheck();
    /// The check that `init` makes, also when it is put off; once.
    static Result checkOpenGl();
    /// Why the check failed, in a sentence for the user, where the driver told; empty otherwise.
    static String getStartUpFailure();
    /// Never null, even after a failed check.
    static SmartPtr<_i3BufferManager> the();
    /// The next `init` starts afresh. Items stay valid.
    static void releaseInstance();
};

} // namespace Yx3d
