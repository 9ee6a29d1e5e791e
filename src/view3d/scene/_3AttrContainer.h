#pragma once

#include "view3d/scene/_3Object.h"

namespace Yx3d {

/// Base of all that a node keeps in its fields. One container can serve many nodes, in many views, so it knows its
/// hosts: the nodes and containers that hold it. The host list works on any thread.
class _3AttrContainer : public Yx::AttrContainer {
    KW_CLASS(_3AttrContainer, Yx::AttrContainer)
public:
    void addHost(Yx::AttrContainer* host) override;
    /// Removes one entry; a host that holds the container twice has two.
    bool rmHost(Yx::AttrContainer* host) override;
    unsigned getNumHosts() const;
    /// Null past the end, and for a host that is being destroyed.
    SmartPtr<Yx::AttrContainer> getHost(unsigned index) const;

    /// A snapshot of the living hosts that are a T, oldest first.
    template <class T = Yx::AttrContainer>
    std::vector<SmartPtr<T>> getHosts() const
    {
        std::vector<SmartPtr<T>> hosts;
        for (const auto& host : livingHosts()) {
            if (auto typed = dynamicCast<T>(host))
                hosts.push_back(std::move(typed));
        }
        return hosts;
    }

    /// Every node that uses this container, directly or through others; each once.
    virtual _3ObjectList extractSharedObjects() const;
    /// Tells the hosts that stand in the model's tree that it has changed.
    void markModified() override;
    /// Asks the views of those nodes for a new frame.
    virtual void updateViews(bool force);

    /// Through the model's data pool.
    Vec2i lookupToken(const Yx::AttrContainer* field) const override;
    Yx::AttrContainer* lookupField(Vec2i poolId) const override;

protected:
    /// Whether the calling thread has the locks for a change of this container: those of the views that show it, and
    /// the model's if asked. A container that nothing shows needs none.
    bool areRelevantViewsLocked(bool checkModelLock) const;

    mutable SpinLock m_hostLock;

private:
    std::vector<SmartPtr<Yx::AttrContainer>> livingHosts() const;

    std::vector<Yx::AttrContainer*> m_hosts;
};

} // namespace Yx3d
