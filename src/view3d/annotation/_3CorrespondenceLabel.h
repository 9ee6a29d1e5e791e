#pragma once

#include "view3d/material/_3Texture.h"
#include "view3d/shapes/_3LabelObject.h"

namespace Yx {
class BaseViewer;
class CorrSplitviewManager;
} // namespace Yx

namespace Yx3d {

/// The label of a correspondence between scans, in the views that compare two scans side by side. Besides the caption
/// it shows the kind of the correspondence and, left of that, a traffic light for its quality, both set by the host.
/// Made by class name. Drawn on the render thread; the setters work on any thread.
class _3CorrespondenceLabel : public _3LabelObject {
    KW_CLASS(_3CorrespondenceLabel, _3LabelObject)
public:
    enum CORRESPONDENCE_STATE : int { NoCorrespondence = 0, NormalCorrespondence = 1, ForcedCorrespondence = 2 };
    enum TRAFFIC_LIGHT_STATE : int { NoTrafficLight = 0, Green = 1, Yellow = 2, Red = 3 };

    _3CorrespondenceLabel();
    /// A click on the correspondence icon, in one view of the split view, shows the corresponding objects in the
    /// other, from where this view's camera stands, and highlights their labels there. The highlight ends on
    /// Message::Deselected from the clicked label's parent.
    Yx::ExecReturn changedNotify(const Yx::Notification& change) override;
    /// Also while a click in the other view holds it highlighted.
    bool isHighlighted() const override;
    /// Cut short as a scan label's.
    String getCaption() const override;

    CORRESPONDENCE_STATE getCorrespondenceState() const { return m_correspondenceState; }
    void setCorrespondenceState(CORRESPONDENCE_STATE state) { m_correspondenceState = state; }
    TRAFFIC_LIGHT_STATE getTrafficLightState() const { return m_trafficLightState; }
    void setTrafficLightState(TRAFFIC_LIGHT_STATE state) { m_trafficLightState = state; }

protected:
    _3Texture* getIconTexture() const override;
    _3Texture* getInfoIconTexture() const override;
    double getInfoIconRatio() const override { return 0.5; }

private:
    /// On the UI thread, without the model lock.
    void showInOtherView(const Yx::BaseViewer& input, const Yx::CorrSplitviewManager& splitview);

    std::atomic<CORRESPONDENCE_STATE> m_correspondenceState = NoCorrespondence;
    std::atomic<TRAFFIC_LIGHT_STATE> m_trafficLightState = NoTrafficLight;
};

} // namespace Yx3d
