#pragma once

#include "base/BaseNode.h"
#include "base/Result.h"
#include "view3d/scene/VisualizerDefinition.h"

#include <map>
#include <mutex>

namespace Yx3d {

class _3Object;

/// The symbols of one model, each loaded once and in the background. See _3ModelContext::visualizers. Any thread.
class VisualizerRegistry : public BaseNode {
public:
    struct VisualizerInfo {
        Result code = Result::Ok;
        SmartPtr<_3Object> node;
    };

    VisualizerRegistry();
    ~VisualizerRegistry() override;

    /// Never waits: null until the load that the first call starts has ended, which redraws the views.
    /// A failed load is told once, in `status`; the call after that starts another. The node lives as long as this.
    _3Object* getVisualizer(const VisualizerDefinition& definition, Result* status = nullptr);

    /// Reads the file now. The node is never null: where the file gives none, it is a sphere.
    static VisualizerInfo loadVisualizer(const VisualizerDefinition& definition);

private:
    void load(const VisualizerDefinition& definition);

    std::mutex m_mutex;
    std::map<const VisualizerDefinition*, VisualizerInfo> m_visualizers; ///< Without a node while it is being loaded.
};

} // namespace Yx3d
