#pragma once

#include "base/Result.h"
#include "view3d/scene/SharedResource.h"
#include "view3d/scene/VisualizerDefinition.h"
#include "view3d/scene/_3Object.h"

#include <condition_variable>
#include <map>

namespace Yx3d {

/// Appends a step to the two lists of manipulations that the undo and redo commands go back and forth through, kept on
/// `holder`: a manipulator, or the node of an object that moves without one, such as one that a fit moved. The lists
/// hold the placements in the parent's frame, the first before the first step and the last the current one; a new
/// step empties the list of steps undone. Under the model lock.
void recordManipulationStep(_3Object& holder, const Mat4d<double>& before, const Mat4d<double>& after);

/// The manipulators of one model, one for each manipulated object, and the templates that they are copied from.
/// See _3ModelContext::manipulators. Any thread; its own lock is never held while another is asked for.
class ManipulatorRegistry {
public:
    /// Builds a manipulator without handles and registers it under `id`, in place of any other.
    void getManipulatorFreshCopy(const Yx::Uuid& id);
    /// Null for an unknown id. Waits up to five seconds for one that is being built.
    SmartPtr<_3Object> getManipulatorByID(const Yx::Uuid& id) const;
    /// The first that is in the active view's scene.
    SmartPtr<_3Object> getManipulatorCurrent() const;

    /// These two also take the nodes out of their scenes.
    void removeManipulatorByID(const Yx::Uuid& id);
    void removeAllManipulators();

    /// Adds copies of the definition's handles below the manipulator's first child.
    /// Missing for an unknown id, or when the file does not load.
    Result addManipulatorHandle(const Yx::Uuid& id, const VisualizerDefinition& definition);
    Result removeAllManipulatorHandle(const Yx::Uuid& id);

    /// Tags a handle with what its name says: AttrName::HandleKind (a Yx::ManipulatorSupport bit), HandleAxis (0 to 2)
    /// and HandleFlip.
    static void addCustomizedManipualtorAttr(Yx::Object& handle);
    static void setupManipulatorHandleTransparency(const Yx::Object& handle);

private:
    void setManipulator(SmartPtr<_3Object> node, const Yx::Uuid& id);
    std::optional<_3ObjectList> handleTemplates(const VisualizerDefinition& definition);

    SharedResource<_3Object> m_manipulatorTemplate;

    mutable std::mutex m_mutex; ///< Guards the rest.
    mutable std::condition_variable m_manipulatorSet;
    std::map<Yx::Uuid, SmartPtr<_3Object>> m_manipulators; ///< Null while one is being built.

    std::map<const VisualizerDefinition*, _3ObjectList> m_manipulatorHandles;
};

} // namespace Yx3d
