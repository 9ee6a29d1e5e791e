#include "view3d/scene/_3AttrContainer.h"

#include "view3d/viewer/AllocScene.h"

#include <unordered_set>

namespace Yx3d {
namespace {

void addSharedObjects(const _3AttrContainer& container, _3ObjectList& nodes, std::unordered_set<const _3Object*>& seen)
{
    for (const auto& host : container.getHosts()) {
        if (auto* node = dynamicCast<_3Object>(host.get()); node && seen.insert(node).second)
            nodes.emplace_back(node);
        else if (const auto* outer = dynamicCast<_3AttrContainer>(host.get()))
            addSharedObjects(*outer, nodes, seen);
    }
}

} // namespace

void _3AttrContainer::addHost(Yx::AttrContainer* host)
{
    std::scoped_lock lock(m_hostLock);
    if (host)
        m_hosts.push_back(host);
}

bool _3AttrContainer::rmHost(Yx::AttrContainer* host)
{
    std::scoped_lock lock(m_hostLock);
    const auto entry = std::ranges::find(m_hosts, host);
    if (entry == m_hosts.end())
        return false;
    m_hosts.erase(entry);
    return true;
}

unsigned _3AttrContainer::getNumHosts() const
{
    std::scoped_lock lock(m_hostLock);
    return static_cast<unsigned>(m_hosts.size());
}

SmartPtr<Yx::AttrContainer> _3AttrContainer::getHost(unsigned index) const
{
    std::scoped_lock lock(m_hostLock);
    return SmartPtr<Yx::AttrContainer>::ifAlive(index < m_hosts.size() ? m_hosts[index] : nullptr);
}

std::vector<SmartPtr<Yx::AttrContainer>> _3AttrContainer::livingHosts() const
{
    std::vector<SmartPtr<Yx::AttrContainer>> hosts;
    std::scoped_lock lock(m_hostLock);
    hosts.reserve(m_hosts.size());
    for (Yx::AttrContainer* host : m_hosts) {
        if (auto living = SmartPtr<Yx::AttrContainer>::ifAlive(host))
            hosts.push_back(std::move(living));
    }
    return hosts;
}

_3ObjectList _3AttrContainer::extractSharedObjects() const
{
    _3ObjectList nodes;
    std::unordered_set<const _3Object*> seen;
    addSharedObjects(*this, nodes, seen);
    return nodes;
}

void _3AttrContainer::markModified()
{
    // A node that stands in the model's own tree, as a grid does, is saved with the model, and so is what it keeps;
    // so is a node that an object of the model holds in a field, as a mesh holds its triangles. The copies in the
    // views, and the aspects that are built from objects of the model, are not.
    for (const auto& host : livingHosts()) {
        auto* node = dynamicCast<_3Object>(host.get());
        if (!node || node->isPartOfMainTree())
            host->markModified();
        else if (Yx::AttrContainer* holder = node->getHostContainer())
            holder->markModified();
    }
}

void _3AttrContainer::updateViews(bool force)
{
    for (const auto& node : extractSharedObjects())
        node->update3dViewer(force);
}

bool _3AttrContainer::areRelevantViewsLocked(bool checkModelLock) const
{
    const _3ObjectList nodes = extractSharedObjects();
    if (std::ranges::none_of(nodes, [](const auto& node) { return node->getParent() != nullptr; }))
        return true;
    if (checkModelLock && !Yx::holdsModelLock())
        return false;
    if (Yx::holdsSceneLock())
        return true;

    const Yx::AllocMain lock;
    return std::ranges::all_of(nodes, [](const auto& node) {
        const OglViewer* viewer = node->findViewer();
        return !viewer || AllocScene::isViewerLockedByCallingThread(viewer);
    });
}

} // namespace Yx3d
