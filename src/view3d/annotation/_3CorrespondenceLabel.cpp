#include "view3d/annotation/_3CorrespondenceLabel.h"

#include "model/AllocMain.h"
#include "view3d/annotation/_3ScanLabel.h"
#include "view3d/scene/_3Root.h"
#include "view3d/viewer/OglViewer.h"

namespace Yx3d {

_3CorrespondenceLabel::_3CorrespondenceLabel()
    : _3LabelObject({.compactLayout = true,
                     .gradientBackground = true,
                     .withBorder = true,
                     .withShadow = false,
                     .colorText = {1, 1, 1},
                     .colorTextHighlighted = {0, 0, 0},
                     .colorBackgroundHighlighted = {1, 1, 0.2f}})
{}

bool _3CorrespondenceLabel::isHighlighted() const
{
    return Base::isHighlighted() || _3Object::isHighlighted();
}

String _3CorrespondenceLabel::getCaption() const
{
    return _3ScanLabel::shortened(Base::getCaption(), isHighlighted());
}

_3Texture* _3CorrespondenceLabel::getIconTexture() const
{
    switch (getCorrespondenceState()) {
    case NormalCorrespondence: return labelIcon(m_normalIcon, "ID_NORMAL_CORRESPONDENCE_ICON");
    case ForcedCorrespondence: return labelIcon(m_forcedIcon, "ID_FORCED_CORRESPONDENCE_ICON");
    default: return nullptr;
    }
}

_3Texture* _3CorrespondenceLabel::getInfoIconTexture() const
{
    switch (getTrafficLightState()) {
    case Green: return labelIcon(m_greenLight, "ID_LIGHT_GREEN");
    case Yellow: return labelIcon(m_yellowLight, "ID_LIGHT_YELLOW");
    case Red: return labelIcon(m_redLight, "ID_LIGHT_RED");
    default: return nullptr;
    }
}

Yx::ExecReturn _3CorrespondenceLabel::changedNotify(const Yx::Notification& change)
{
    if (change.message == Yx::Message::Deselected && change.container != this && change.attribute) {
        // The highlight that a click in the other view set ends here, and with it the observation.
        setHighlighted(false);
        change.attribute->rmObserver(this);
        if (const auto viewer = retainViewer())
            viewer->update(true);
        return Yx::ExecReturn::Done;
    }
    // TODO(annotation): a click on the correspondence icon in a view of the split view, which shows the
    // corresponding objects in the other view.
    return Base::changedNotify(change);
}

} // namespace Yx3d
