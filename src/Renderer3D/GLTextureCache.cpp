/*
 * Keeps track of the uploaded textures in one shared cache and collects the names of dropped ones
 * until they can be deleted. touch uploads a handle and enters it; removal moves its name to
 * m_pendingDeletes, which flushPendingDeletes empties. retire and retireAll take no lock
 * themselves and rely on callers holding cacheMutex.
 */
#include "Renderer3D/GLTextureCache.h"

#include "Renderer3D/GLTextureHandle.h"
#include "gl/Gl.h"
#include "gl/GlContext.h"

namespace Yx3d {

namespace {

/// Guards the cache and the pointer to it, so that a dying handle and a dying cache cannot miss each other.
constinit std::mutex cacheMutex;
constinit GLTextureCache* sharedCache = nullptr;

void deleteTextures(const std::vector<unsigned>& names)
{
    glDeleteTextures(GLsizei(names.size()), names.data());
}

} // namespace

SmartPtr<GLTextureCache> GLTextureCache::acquire(uint64_t budget)
{
    const std::scoped_lock lock(cacheMutex);
    // The plain pointer does not keep the cache alive, so it has to be checked. The budget counts
    // only when a new cache is made.
    auto cache = SmartPtr<GLTextureCache>::ifAlive(sharedCache);
    if (!cache) {
        // One whose destructor is waiting for the lock must let go of its handles before the next takes them.
        if (sharedCache)
            sharedCache->retireAll();
        cache = sharedCache = new GLTextureCache(budget);
    }
    return cache;
}

SmartPtr<GLTextureCache> GLTextureCache::instance()
{
    const std::scoped_lock lock(cacheMutex);
    return SmartPtr<GLTextureCache>::ifAlive(sharedCache);
}

GLTextureCache::~GLTextureCache()
{
    {
        const std::scoped_lock lock(cacheMutex);
        retireAll();
        // acquire may already have put a new cache in place, which must stay.
        if (sharedCache == this)
            sharedCache = nullptr;
    }
    // The names are moved into the task, because this object is gone by the time it may run.
    if (!m_pendingDeletes.empty())
        Yx::GlContext::deleteShared([names = std::move(m_pendingDeletes)] { deleteTextures(names); });
}

void GLTextureCache::touch(iTextureHandle* handle)
{
    auto* texture = dynamicCast<GLTextureHandle>(handle);
    if (!texture || texture->m_glName != 0)
        return;

    const std::scoped_lock lock(cacheMutex);
    // Two threads can both pass the check above, but only the one whose insertion succeeds
    // uploads.
    if (m_entries.insert(texture).second)
        texture->m_glName = texture->upload();
}

void GLTextureCache::remove(iTextureHandle* handle)
{
    auto* texture = dynamicCast<GLTextureHandle>(handle);
    const std::scoped_lock lock(cacheMutex);
    if (sharedCache && sharedCache->m_entries.erase(texture))
        sharedCache->retire(*texture);
}

void GLTextureCache::removeAll()
{
    const std::scoped_lock lock(cacheMutex);
    retireAll();
}

void GLTextureCache::flushPendingDeletes()
{
    // Without a current context the names stay queued for a later call.
    if (!Yx::GlContext::current())
        return;

    std::unique_lock lock(cacheMutex);
    // Takes the whole queue under the lock, so that the deletion itself runs without holding up
    // other threads.
    const auto names = std::exchange(m_pendingDeletes, {});
    lock.unlock();
    if (!names.empty())
        deleteTextures(names);
}

size_t GLTextureCache::getEntryCount() const
{
    const std::scoped_lock lock(cacheMutex);
    return m_entries.size();
}

size_t GLTextureCache::getTotalBytes() const
{
    const std::scoped_lock lock(cacheMutex);
    size_t total = 0;
    for (const auto* handle : m_entries)
        total += handle->getByteSize();
    return total;
}

void GLTextureCache::retire(GLTextureHandle& handle)
{
    // Setting the name to 0 lets touch upload the handle again.
    m_pendingDeletes.push_back(handle.m_glName.exchange(0));
}

void GLTextureCache::retireAll()
{
    for (auto* handle : std::exchange(m_entries, {}))
        retire(*handle);
}

} // namespace Yx3d
