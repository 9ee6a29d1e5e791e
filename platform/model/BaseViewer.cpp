/*
 * Keeps the process-wide list of open viewers with the active and the input one, and switches each
 * viewer between its event handlers. registerViewer enters a viewer in the list, whose reference
 * keeps it alive until destroyWindow takes it out. The list, both roles and each viewer's m_view
 * share one mutex; view settings and the reference object have a lock per viewer. Handler changes
 * go through activate, which informs the old handler, then the new one, then the application.
 */
#include "model/BaseViewer.h"

#include "model/AppInterface.h"
#include "model/Functors.h"
#include "model/Models.h"
#include "model/RootObject.h"

namespace Yx {
namespace {

struct Registry {
    std::mutex mutex;
    std::vector<SmartPtr<BaseViewer>> viewers;
    // Plain pointers, here and below: assign accepts listed viewers only, and destroyWindow resets
    // both under the lock that it removes the viewer under.
    BaseViewer* active = nullptr;
    BaseViewer* input = nullptr;

    bool knows(const BaseViewer* viewer) const
    {
        // Compares addresses without following the pointer, so a viewer that is already gone may
        // be asked about. The caller holds the mutex.
        return std::ranges::count(viewers, viewer, &SmartPtr<BaseViewer>::get) > 0;
    }

    /// True when the viewer is new in that role.
    bool assign(BaseViewer* Registry::*role, BaseViewer* viewer)
    {
        std::scoped_lock lock(mutex);
        return knows(viewer) && std::exchange(this->*role, viewer) != viewer;
    }
};

Registry& registry()
{
    // Never deleted, so it still exists for code that runs while static objects are destroyed.
    static auto& instance = *new Registry;
    return instance;
}

SmartPtr<VisibilityManager> initialVisibility()
{
    const auto context = Models::theContext();
    return context ? context->getVisibilityManager3d()->duplicate() : make<VisibilityManager>();
}

} // namespace

void EventHandler::leave()
{
    // Matters for a temporary handler only: when the regular one is current, activate finds
    // nothing to change.
    if (m_viewer && m_viewer->getEventHandler() == this)
        m_viewer->endTemporaryHandler();
}

BaseViewer::BaseViewer(ViewerType type, ViewerRole role, SmartPtr<Object> viewObject)
    : m_type(type), m_role(role), m_viewObject(std::move(viewObject))
{}

BaseViewer::~BaseViewer() = default;

std::vector<SmartPtr<BaseViewer>> BaseViewer::getViewerList()
{
    std::scoped_lock lock(registry().mutex);
    return registry().viewers;
}

SmartPtr<BaseViewer> BaseViewer::getViewer(const Viewer3dInterf* view)
{
    std::scoped_lock lock(registry().mutex);
    for (const auto& viewer : registry().viewers) {
        if (view && viewer->m_view == view)
            return viewer;
    }
    return nullptr;
}

bool BaseViewer::isKnownViewer(const BaseViewer* viewer)
{
    std::scoped_lock lock(registry().mutex);
    return registry().knows(viewer);
}

SmartPtr<BaseViewer> BaseViewer::getActiveViewer()
{
    std::scoped_lock lock(registry().mutex);
    return registry().active;
}

SmartPtr<BaseViewer> BaseViewer::getInputViewer()
{
    std::scoped_lock lock(registry().mutex);
    return registry().input ? registry().input : registry().active;
}

void BaseViewer::makeActive()
{
    makeInputViewer();
    // The local reference keeps the handler alive should it replace itself during the call. assign
    // stands first in the condition, so the role changes even without a handler.
    if (const auto handler = m_handler; registry().assign(&Registry::active, this) && handler)
        handler->OnActiveViewChanged();
}

void BaseViewer::makeInputViewer()
{
    if (const auto handler = m_handler; registry().assign(&Registry::input, this) && handler)
        handler->OnInputViewChanged();
}

SmartPtr<Viewer3dInterf> BaseViewer::getViewer3d() const
{
    std::scoped_lock lock(registry().mutex);
    return m_view;
}

void BaseViewer::registerViewer(SmartPtr<Viewer3dInterf> view)
{
    std::scoped_lock lock(registry().mutex);
    // The old view ends up in the parameter, which outlives the lock, so it is not released under
    // the mutex.
    std::swap(m_view, view);
    if (!registry().knows(this))
        registry().viewers.emplace_back(this);
}

void BaseViewer::beginClosing()
{
    m_closing = true;
    setEventHandler(nullptr);
}

void BaseViewer::destroyWindow()
{
    // The registry's reference may be the last one, and the members are still used after the
    // erase.
    const SmartPtr<BaseViewer> keepAlive = this;
    beginClosing();

    // Declared before the lock and so destroyed after it: the view is released with the mutex
    // free.
    SmartPtr<Viewer3dInterf> view;
    Registry& state = registry();
    std::scoped_lock lock(state.mutex);
    std::swap(view, m_view);
    std::erase(state.viewers, keepAlive);
    if (state.input == this)
        state.input = nullptr;
    // The newest viewer left takes over: with A, B and C open, closing an active C makes B active.
    if (state.active == this)
        state.active = state.viewers.empty() ? nullptr : state.viewers.back().get();
}

void BaseViewer::destroyWindowAsync()
{
    // The captured reference keeps the viewer alive until the task runs. The check then makes a
    // second request, or one after a direct close, do nothing.
    postToUiThread([self = SmartPtr(this)] {
        if (isKnownViewer(self))
            self->destroyWindow();
    });
}

void BaseViewer::setEventHandler(SmartPtr<EventHandler> handler)
{
    // Null counts as regular, so it clears both handlers.
    if (!handler || !handler->isTemporary()) {
        const auto replaced = std::exchange(m_regularHandler, handler);
        // A regular handler waiting behind a temporary one is detached here, as activate never
        // sees it. With T current over R1, setting R2 detaches R1 here and T in activate.
        if (replaced && replaced != handler && replaced != m_handler)
            replaced->m_viewer = nullptr;
    }
    activate(std::move(handler));
}

void BaseViewer::endTemporaryHandler()
{
    activate(m_regularHandler);
}

void BaseViewer::activate(SmartPtr<EventHandler> handler)
{
    if (handler == m_handler)
        return;
    m_handlerType = handler ? handler->getType() : 0;
    // Replaced before the old handler is informed, so a call to leave from there finds it no
    // longer current and does not come back here.
    const auto previous = std::exchange(m_handler, handler);
    if (previous) {
        previous->informActivated(false);
        // A regular handler that only makes way for a temporary one keeps its viewer, since it
        // will return.
        if (previous != m_regularHandler)
            previous->m_viewer = nullptr;
    }
    // What the old handler says as it goes, goes with it.
    ++m_handlerChanges;
    if (handler) {
        handler->m_viewer = this;
        handler->informActivated(true);
    }
    if (const auto app = theApp())
        app->eventHandlerChanged(*this);
}

CanvasViewer::CanvasViewer(ViewerType type, ViewerRole role, SmartPtr<Object> viewObject)
    : BaseViewer(type, role, std::move(viewObject)), m_visibility(initialVisibility())
{}

ViewSettings BaseViewer::getViewSettings() const
{
    std::scoped_lock lock(m_referenceLock);
    return m_viewSettings;
}

void BaseViewer::setViewSettings(const ViewSettings& settings, const String& description)
{
    {
        std::scoped_lock lock(m_referenceLock);
        m_viewSettings = settings;
        m_viewSettingsDescription = description;
    }
    // Outside the lock, because an override may read the settings again and the mutex is not
    // recursive.
    refresh();
}

String BaseViewer::getViewSettingsDescription() const
{
    std::scoped_lock lock(m_referenceLock);
    return m_viewSettingsDescription;
}

SmartPtr<Object> BaseViewer::getReferenceObject() const
{
    std::scoped_lock lock(m_referenceLock);
    return m_reference;
}

void BaseViewer::setReferenceObject(SmartPtr<Object> reference)
{
    std::scoped_lock lock(m_referenceLock);
    m_reference = std::move(reference);
}

SmartPtr<Object> BaseViewer::getCurrentObject() const
{
    const auto root = Models::theRoot();
    const SelectionList selection = root ? root->getSelectionList() : SelectionList();
    return selection.empty() ? nullptr : selection.front();
}

} // namespace Yx
