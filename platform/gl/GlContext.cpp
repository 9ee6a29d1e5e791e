#include "gl/GlContext.h"

#include "base/Locks.h"
#include "gl/EglDisplay.h"
#include "gl/Gl.h"
#include "gl/ScopedState.h"
#include "gl/Texture.h"
#include "window/OffscreenSurface.h"

#include <atomic>
#include <condition_variable>
#include <dlfcn.h>
#include <map>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>

namespace Yx {
namespace {

thread_local GlContext* currentContext = nullptr;

/// Deletions that wait for a context.
class PendingDeletions {
public:
    static constexpr GlContext::Id AnyContext = 0;

    /// Never destroyed, since owners of GL names may be statics.
    static PendingDeletions& the()
    {
        static auto* const instance = new PendingDeletions;
        return *instance;
    }

    GlContext::Id addContext()
    {
        std::scoped_lock lock(m_mutex);
        m_deletions[++m_lastId];
        return m_lastId;
    }

    void removeContext(GlContext::Id context)
    {
        std::scoped_lock lock(m_mutex);
        m_deletions.erase(context);
    }

    void add(GlContext::Id context, std::function<void()> deletion)
    {
        std::scoped_lock lock(m_mutex);
        if (const auto found = m_deletions.find(context); found != m_deletions.end())
            found->second.push_back(std::move(deletion));
    }

    void run(GlContext::Id context)
    {
        for (const auto& deletion : take(context))
            deletion();
    }

private:
    using List = std::vector<std::function<void()>>;

    List take(GlContext::Id context)
    {
        std::scoped_lock lock(m_mutex);
        return std::exchange(m_deletions.at(context), {});
    }

    std::mutex m_mutex;
    GlContext::Id m_lastId = AnyContext;
    std::map<GlContext::Id, List> m_deletions{{AnyContext, {}}};
};

/// Only for where a context exists.
const EglDisplay& display()
{
    return *EglDisplay::get();
}

/// Mesa's software driver looks through the queued work of every context, unguarded, whenever one of them maps a
/// resource: an upload, a draw, a blit or a read-back. Two threads that draw at once can crash it. With such a driver
/// the threads take turns: one that has a context current holds the turn, and the others wait for it in the order in
/// which they came. Whoever waits for another thread gives the turn up meanwhile (Yx::BlockingWait), so that the
/// other one can go on drawing. A context's work is finished before its thread lets go of the turn or of the
/// context, so that the next holder finds none of it under way.
class DriverTurn final : public BlockingWait::Holding {
public:
    static DriverTurn& the()
    {
        static auto* const instance = new DriverTurn;
        return *instance;
    }

    static bool isNeeded()
    {
        static const bool needed = EglDisplay::get() && EglDisplay::get()->isSoftware;
        return needed;
    }

    /// Whether the calling thread holds the turn, or has only given it up for a wait.
    static bool isHeld() { return heldHere; }
    /// Another thread waits in the queue.
    bool isWanted() const { return m_waiting.load(std::memory_order_relaxed) > 0; }

    /// Until `give`: from a thread's first context call until it has no context current any more.
    void take()
    {
        waitInQueue();
        heldHere = true;
        BlockingWait::setHolding(this);
    }

    void give()
    {
        BlockingWait::setHolding(nullptr);
        heldHere = false;
        handOn();
    }

    /// For a wait of the holder, which stays the holder meanwhile.
    void giveUp() override { handOn(); }
    void takeBack() override { waitInQueue(); }

private:
    DriverTurn() = default;

    /// Serves the next ticket, the work of the thread's context done.
    void handOn()
    {
        if (currentContext)
            glFinish();
        const std::scoped_lock lock(m_mutex);
        ++m_serving;
        m_next.notify_all();
    }

    /// Draws a ticket and waits until it is served.
    void waitInQueue()
    {
        std::unique_lock lock(m_mutex);
        const uint64_t ticket = m_lastTicket++;
        if (ticket == m_serving)
            return;
        ++m_waiting;
        m_next.wait(lock, [&] { return ticket == m_serving; });
        --m_waiting;
    }

    static thread_local bool heldHere;
    std::mutex m_mutex;
    std::condition_variable m_next;
    uint64_t m_lastTicket = 0, m_serving = 0;
    std::atomic<int> m_waiting = 0;
};

thread_local bool DriverTurn::heldHere = false;

/// Holds the turn for a call of the driver that may make or release a context, and afterwards for as long as the
/// thread has one current. Such calls nest.
class TurnForCall {
public:
    TurnForCall()
    {
        if (DriverTurn::isNeeded() && depth++ == 0 && !DriverTurn::isHeld())
            DriverTurn::the().take();
    }
    TurnForCall(const TurnForCall&) = delete;
    ~TurnForCall()
    {
        if (DriverTurn::isNeeded() && --depth == 0 && !currentContext && DriverTurn::isHeld())
            DriverTurn::the().give();
    }

private:
    static thread_local int depth;
};

thread_local int TurnForCall::depth = 0;

/// Lets go of the thread's context, its work done where the driver wants that.
void unbindCurrent()
{
    if (!currentContext)
        return;
    if (DriverTurn::isNeeded())
        glFinish();
    currentContext = nullptr;
    display().makeCurrent(nullptr, nullptr);
}

/// GL counts rows from the bottom, a Frame from the top.
void flipRows(Frame& frame)
{
    const auto row = [&](int y) { return frame.pixels.begin() + ptrdiff_t(y) * frame.size.x; };
    for (int y = 0; y < frame.size.y / 2; ++y)
        std::swap_ranges(row(y), row(y + 1), row(frame.size.y - 1 - y));
}

Frame readFrame(Vec2i size, std::vector<Rgba8> storage)
{
    storage.resize(size_t(size.x) * size.y);
    Frame frame{size, std::move(storage)};
    const Tgx::ScopedPixelStore packed(GL_PACK_ALIGNMENT, 1);
    static const bool driverFlips = epoxy_has_gl_extension("GL_MESA_pack_invert");
    std::optional<Tgx::ScopedPixelStore> topRowFirst;
    if (driverFlips)
        topRowFirst.emplace(GL_PACK_INVERT_MESA, GL_TRUE);
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, frame.pixels.data());
    if (!driverFlips)
        flipRows(frame);
    return frame;
}

/// More address space than any driver was seen to take to start, its code and its first buffers.
constexpr size_t DriverAddressSpace = size_t(1) << 30;

std::optional<rlim_t> addressSpaceLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return std::nullopt;
    return limit.rlim_cur;
}

/// Whether the process could take `size` bytes more of address space, which is what a driver's start needs.
bool canReserve(size_t size)
{
    void* const reserved = ::mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (reserved == MAP_FAILED)
        return false;
    ::munmap(reserved, size);
    return true;
}

} // namespace

GlContext::Current::~Current()
{
    if (!m_previous || !m_previous->makeCurrent())
        releaseCurrent();
}

GlContext::ReadFrontBuffer::ReadFrontBuffer() : m_previousFramebuffer(Tgx::getInteger(GL_READ_FRAMEBUFFER_BINDING))
{
    const auto& front = current()->m_frontBuffer;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, front ? front->getName() : 0);
}

GlContext::ReadFrontBuffer::~ReadFrontBuffer()
{
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_previousFramebuffer);
}

std::optional<PixelFormat> GlContext::pixelFormat()
{
    const EglDisplay* egl = EglDisplay::get();
    return egl ? std::optional(egl->pixelFormat()) : std::nullopt;
}

std::unique_ptr<GlContext> GlContext::create(SmartPtr<Surface> surface)
{
    const EglDisplay* egl = EglDisplay::get();
    if (!egl || !surface)
        return nullptr;
    const TurnForCall turn;
    const EglDisplay::Context handle = egl->createContext();
    if (!handle)
        return nullptr;
    std::unique_ptr<GlContext> context(new GlContext(std::move(surface), handle));
    return context->fitDrawableToSurface() ? std::move(context) : nullptr;
}

std::string GlContext::whyNotCreated()
{
    // EGL's codes; its header clashes with the GL loader's.
    constexpr int Succeeded = 0x3000, NotInitialised = 0x3001, OutOfResources = 0x3003;
    const int failure = EglDisplay::lastFailure();
    const std::optional<rlim_t> limit = addressSpaceLimit();
    const std::string within =
        limit ? " within the " + std::to_string(*limit >> 20) + " MiB of memory that the process may use" : "";
    if (failure == OutOfResources)
        return "There is not enough memory for a GL context" + within + ".";
    // A driver that is there but makes no context of the kind asked for is one that is too old.
    const bool noDriverStarted = !EglDisplay::get() && (failure == Succeeded || failure == NotInitialised);
    if (!noDriverStarted)
        return {};
    // A driver that cannot map its own code says only that it did not start, as a missing one does.
    if (limit && !canReserve(DriverAddressSpace))
        return "No GL context could be made" + within + ".";
    return "The 3D view needs OpenGL 4.1, and no graphics driver could be found that offers it.";
}

GlContext::GlContext(SmartPtr<Surface> surface, void* context)
    : m_surface(std::move(surface)), m_id(PendingDeletions::the().addContext()), m_context(context)
{}

GlContext::~GlContext()
{
    const TurnForCall turn;
    m_frontBuffer.reset();
    destroyDrawable();
    display().destroyContext(m_context);
    PendingDeletions::the().removeContext(m_id);
}

void GlContext::destroyDrawable()
{
    if (currentContext == this)
        unbindCurrent();
    if (m_drawable)
        display().destroyDrawable(std::exchange(m_drawable, nullptr));
}

bool GlContext::fitDrawableToSurface()
{
    if (m_onStandIn)
        return false;
    // A pbuffer has a fixed size, and some drivers notice a window's new size only after the next swap.
    const Vec2i size = m_surface->getSize();
    if (!m_surface->isGone() && (!m_drawable || size != m_drawableSize)) {
        destroyDrawable();
        m_drawable = display().createDrawable(*m_surface, size);
        m_drawableSize = size;
    }
    if (m_surface->isGone())
        moveToStandIn();
    return m_drawable && !m_onStandIn;
}

void GlContext::moveToStandIn()
{
    // Destroying the drawable of a window that has gone asks nothing of the window.
    destroyDrawable();
    m_drawable = display().createStandIn();
    m_drawableSize = {1, 1};
    m_onStandIn = true;
}

bool GlContext::makeCurrent()
{
    const TurnForCall turn;
    const bool drawable = fitDrawableToSurface();
    if (!m_drawable)
        return false;
    if (currentContext != this) {
        unbindCurrent();
        if (!display().makeCurrent(m_context, m_drawable))
            return false;
        currentContext = this;
    }
    PendingDeletions::the().run(m_id);
    PendingDeletions::the().run(PendingDeletions::AnyContext);
    return drawable;
}

void GlContext::releaseCurrent()
{
    const TurnForCall turn;
    unbindCurrent();
}

bool GlContext::holdsTurn()
{
    return DriverTurn::isNeeded() && DriverTurn::isHeld();
}

bool GlContext::isTurnWanted()
{
    return DriverTurn::isNeeded() && DriverTurn::the().isWanted();
}

void GlContext::passTurn()
{
    DriverTurn& turn = DriverTurn::the();
    if (holdsTurn() && isTurnWanted()) {
        turn.giveUp();
        turn.takeBack();
    }
}

GlContext* GlContext::current()
{
    return currentContext;
}

void GlContext::copyToFrontBuffer()
{
    const auto [width, height] = m_drawableSize;
    const Tgx::Texture* color = m_frontBuffer ? m_frontBuffer->getColorBuffer().get() : nullptr;
    if (!color || color->getWidth() != width || color->getHeight() != height)
        m_frontBuffer = std::make_unique<Tgx::Target>(
            std::make_shared<Tgx::Texture>(width, height, Tgx::Texture::Format::Rgba, GL_NEAREST, GL_NEAREST,
                                           GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE),
            nullptr);
    blitColor(0, m_frontBuffer->getName(), m_drawableSize);
}

void GlContext::blitColor(unsigned from, unsigned to, Vec2i size)
{
    const GLint draw = Tgx::getInteger(GL_DRAW_FRAMEBUFFER_BINDING),
                read = Tgx::getInteger(GL_READ_FRAMEBUFFER_BINDING);
    const bool scissor = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    if (from == 0)
        glReadBuffer(GL_BACK);
    glBlitFramebuffer(0, 0, size.x, size.y, 0, 0, size.x, size.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, draw);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, read);
    Tgx::setEnabled(GL_SCISSOR_TEST, scissor);
}

bool GlContext::swapLastPictureAgain()
{
    if (currentContext != this || m_onStandIn || !m_frontBuffer)
        return false;
    const Tgx::Texture& color = *m_frontBuffer->getColorBuffer();
    // Of a window that has been resized since, what lies beyond the picture stays as the window system left it.
    blitColor(m_frontBuffer->getName(), 0,
              {std::min(color.getWidth(), m_drawableSize.x), std::min(color.getHeight(), m_drawableSize.y)});
    return swapBuffers();
}

bool GlContext::swapBuffers()
{
    if (currentContext != this || m_onStandIn)
        return false;
    copyToFrontBuffer();
    auto* offscreen = dynamicCast<OffscreenSurface>(m_surface.get());
    if (!offscreen)
        return display().swapBuffers(m_drawable);
    const ReadFrontBuffer front;
    m_sparePixels = offscreen->present(readFrame(m_drawableSize, std::move(m_sparePixels))).pixels;
    return true;
}

void* GlContext::getProcAddress(const char* name)
{
    // The driver hands out a stub for any name at all; the loader knows which ones exist.
    const bool exists = dlsym(RTLD_DEFAULT, (std::string("epoxy_") + name).c_str());
    return exists ? EglDisplay::getProcAddress(name) : nullptr;
}

void GlContext::deleteShared(std::function<void()> deletion)
{
    if (currentContext)
        deletion();
    else
        PendingDeletions::the().add(PendingDeletions::AnyContext, std::move(deletion));
}

void GlContext::deleteIn(Id context, std::function<void()> deletion)
{
    if (currentContext && currentContext->m_id == context)
        deletion();
    else
        PendingDeletions::the().add(context, std::move(deletion));
}

} // namespace Yx
