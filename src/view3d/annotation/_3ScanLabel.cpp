/*
 * Shows a label whose caption is cut short until it is highlighted, with an icon that tells
 * whether the parent node is visible. A click on the icon in a correspondence view asks the
 * transform behind the label to toggle the scan. The labels share their icon textures through one
 * cache under a mutex, filled at first use and emptied by releaseLabelIcons.
 */
#include "view3d/annotation/_3ScanLabel.h"

#include "model/AllocMain.h"
#include "model/BaseViewer.h"
#include "model/RootObject.h"
#include "storage/ImageIO.h"
#include "view3d/material/_3Texture.h"

#include <map>
#include <mutex>

namespace Yx3d {
namespace {

constexpr size_t ShortCaptionLength = 9, KeptCharacters = 8;

} // namespace

namespace {

struct LabelIcons {
    std::mutex mutex;
    std::map<std::string, SmartPtr<_3Texture>, std::less<>> textures; ///< Under the mutex.
};

LabelIcons& labelIcons()
{
    static LabelIcons icons;
    return icons;
}

} // namespace

// The cache keeps the texture alive, so the bare pointer holds only until releaseLabelIcons unless
// the caller takes a reference. A failed load is not stored, and the next call tries again.
_3Texture* labelIcon(std::string_view resource)
{
    LabelIcons& icons = labelIcons();
    const std::scoped_lock lock(icons.mutex);
    if (const auto known = icons.textures.find(resource); known != icons.textures.end())
        return known->second;
    const auto image = Yx::ImageIO::loadImageFromResource(resource);
    if (!image)
        return nullptr;
    const auto texture = make<_3Texture>();
    texture->setImage(image);
    return icons.textures.emplace(resource, texture).first->second;
}

void releaseLabelIcons()
{
    LabelIcons& icons = labelIcons();
    const std::scoped_lock lock(icons.mutex);
    icons.textures.clear();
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

// A caption of up to nine characters stays whole; the ten of Scan_00123 become *an_00123, again
// nine.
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

// Goes straight to _3Object, so that no visibility rule of the label class applies.
bool _3ScanLabel::isVisible(const Draw3dInfo& info) const
{
    return _3Object::isVisible(info);
}

_3Texture* _3ScanLabel::getIconTexture() const
{
    const auto* scan = dynamicCast<_3Object>(getParent());
    return scan && scan->getVisibleFlg() ? labelIcon("ID_EXCLUDE_ALL_ICON") : labelIcon("ID_INCLUDE_ALL_ICON");
}

Yx::ExecReturn _3ScanLabel::changedNotify(const Yx::Notification& change)
{
    // A click on the label itself ends here with Done, even when it misses the icon or the view
    // has another role.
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
