#pragma once

#include "base/BaseNode.h"
#include "view3d/Yx3d.h"

#include <unordered_set>
#include <vector>

namespace Yx3d {

class GLTextureHandle;
class iTextureHandle;

/// Owns the GL textures of all views. Handles die on any thread, so deleting their textures waits for a render thread.
/// It holds no reference to a handle: one that is destroyed takes itself out. Lives as long as a renderer holds it.
class GLTextureCache : public BaseNode {
    KW_CLASS(GLTextureCache, BaseNode)
public:
    /// The shared cache, made with that budget in bytes when there is none.
    static SmartPtr<GLTextureCache> acquire(uint64_t budget);
    /// The shared cache, or null.
    static SmartPtr<GLTextureCache> instance();
    /// Deletes the remaining textures, at once when the thread has a context.
    ~GLTextureCache() override;

    /// Uploads the handle unless it has a texture. Render thread.
    void touch(iTextureHandle* handle);
    /// Queues the handle's texture for deletion; its next `touch` uploads it again. Any thread.
    static void remove(iTextureHandle* handle);
    void removeAll();
    /// Deletes the queued textures; does nothing on a thread without a context.
    void flushPendingDeletes();

    /// For information only: nothing is evicted for size.
    uint64_t getBudget() const { return m_budget; }
    size_t getEntryCount() const;
    size_t getTotalBytes() const;

private:
    explicit GLTextureCache(uint64_t budget) : m_budget(budget) {}
    void retire(GLTextureHandle& handle);
    void retireAll();

    const uint64_t m_budget;
    std::unordered_set<GLTextureHandle*> m_entries;
    std::vector<unsigned> m_pendingDeletes;
};

} // namespace Yx3d
