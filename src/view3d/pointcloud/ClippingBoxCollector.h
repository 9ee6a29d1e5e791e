#pragma once

#include "model/ClippingBox.h"
#include "points/legacy/OctVisibilityFilter.h"
#include "view3d/Yx3d.h"

namespace Yx3d {

/// Keeps the list of the clipping boxes below one object, so that no frame has to search the model for them.
/// It is empty while the application has clipping switched off. Any thread.
class ClippingBoxCollector : public Yx::Observer {
public:
    using Boxes = Yx::MutableObjectList<Yx::ClippingBox>;

    ClippingBoxCollector();

    /// Lets the collector hear of new boxes. Null is ignored by both.
    void addEventObserver(Yx::RootObject* root);
    void setSubtreeRoot(Yx::Object* object);

    /// Enabled or not, in the order of the tree.
    Boxes getClippingBoxes() const;
    /// Those that are enabled, in the frame that `toGlobal` places. Takes the model lock if there are any boxes.
    std::vector<Yx::OrientedClippingBox> getEnabledBoxesIn(const Mat4d<double>& toGlobal) const;
    /// When the list was last made or a box last moved, by Time::now.
    double getLastUpdateTime() const { return m_lastUpdateTime; }

    Yx::ExecReturn changedNotify(const Yx::Notification& change) override;

private:
    /// `leaving` is still in the tree, but not for long.
    void updateClippingBoxes(const Yx::Object* leaving = nullptr);
    Yx::ExecReturn onBoxChanged(Yx::ClippingBox& box, const Yx::Notification& change);

    SmartPtr<Yx::Object> m_subtreeRoot; ///< Under the model lock.
    mutable std::mutex m_boxLock;
    Boxes m_clippingBoxes;
    std::atomic<double> m_lastUpdateTime = 0;
};

} // namespace Yx3d
