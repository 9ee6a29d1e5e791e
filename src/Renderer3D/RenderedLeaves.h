#pragma once

#include "base/SmartPtr.h"
#include "points/legacy/OctreeLeaf.h"

#include <unordered_map>

namespace Yx3d {

/// What one view's picture holds of the shuffled legacy leaves, for a refinement frame that adds to that picture. Each
/// view has its own, since views draw the same leaves at other levels of detail. Render thread.
class RenderedLeaves {
public:
    /// All up to `drawn`; the latest frame from `offset` on.
    struct State {
        unsigned offset = 0, drawn = 0;
    };

    /// Nothing for leaves that the picture does not hold.
    State of(const Yx::OctreeLeafPointData& data) const
    {
        const auto found = m_states.find(&data);
        return found != m_states.end() ? found->second.state : State();
    }
    void note(const Yx::OctreeLeafPointData& data, State state) { m_states[&data] = {&data, state}; }
    /// For a picture that begins anew.
    void clear() { m_states.clear(); }

private:
    struct Entry {
        /// An edit replaces a leaf's points; holding the old ones keeps their address from going to the new.
        Kw_1_1::SmartPtr<const Yx::OctreeLeafPointData> data;
        State state;
    };
    std::unordered_map<const Yx::OctreeLeafPointData*, Entry> m_states;
};

} // namespace Yx3d
