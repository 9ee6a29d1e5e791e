#include "view3d/annotation/_3ScanLabel.h"

#include "model/AllocMain.h"
#include "model/BaseViewer.h"
#include "model/RootObject.h"
#include "storage/ImageIO.h"
#include "view3d/material/_3Texture.h"

namespace Yx3d {
namespace {

constexpr size_t ShortCaptionLength = 9, KeptCharacters = 8;

} // namespace

_3Texture* labelIcon(Guarded<SmartPtr<_3Texture>>& icon, std::string_view resource)
{
    if (const auto made = icon.load())
        return made;
    const auto image = Yx::ImageIO::loadImageFromResource(resource);
    if (!image)
        return nullptr;
    const auto texture = make<_3Texture>();
    texture->setImage(image, TextureFlag::NoMipmaps);
    return icon.setIfEmpty(texture);
}

_3ScanLabel::_3ScanLabel()
    : _3LabelObject({.compactLayout = false,
                     .gradientBackground = true,
                     .withBorder = true,
                     .withShadow = false,
                     .colorText = {1, 1, 1},
                     .colorTextHighlighted = {0, 0, 0},
                     .colorBackgroundHighlighted = {1, 1, 0.2f}})
{}

String _3ScanLabel::shortened(const String& caption, bool whole)
{
    if (whole || caption.length() <= ShortCaptionLength)
        return caption;
    return "*" + caption.substr(caption.length() - KeptCharacters);
}

String _3ScanLabel::getCaption() const
{
    return shortened(Base::getCaption(), isHighlighted());
}

bool _3ScanLabel::isVisible(const Draw3dInfo& info) const
{
    return _3Object::isVisible(info);
}

_3Texture* _3ScanLabel::getIconTexture() const
{
    const auto* scan = dynamicCast<_3Object>(getParent());
    return scan && scan->getVisibleFlg() ? labelIcon(m_excludeIcon, "ID_EXCLUDE_ALL_ICON")
                                         : labelIcon(m_includeIcon, "ID_INCLUDE_ALL_ICON");
}

Yx::ExecReturn _3ScanLabel::changedNotify(const Yx::Notification& change)
{
    if (change.container != this || change.action != Yx::Message::Click)
        return Base::changedNotify(change);
    const auto* click = change.lookupNotifyInfo<Yx::View2dPosInfo>();
    const auto viewer = Yx::BaseViewer::getActiveViewer();
    const auto transform = dynamicCast<Yx::Transform>(getCorrespondingYXObject());
    if (click && viewer && viewer->getViewerRole() == Yx::ViewerRole::Correspondence && transform &&
        isIconHit(Vec2f(click->position)))
        transform->request(Yx::Message::ToggleScan, {.who = this});
    return Yx::ExecReturn::Done;
}

} // namespace Yx3d
