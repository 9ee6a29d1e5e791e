/*
 * Holds a label's caption, place and style, and finds the scene point that the label is tied to.
 * On joining a scene, a label registers with the scene's _3DrawLabelObjects and observes its
 * parent. In a frame, draw3d works out the anchor through inqPosition and stores it in
 * m_cachedPos; drawLabel reads it from there, so draw3d has to come first. The style is guarded by
 * m_lock and read as a whole copy through getStyle, while the other shared values sit in Guarded
 * members.
 */
#include "view3d/shapes/_3LabelObject.h"

#include "Renderer3D/Draw3dInfo.h"
#include "model/AllocMain.h"
#include "view3d/scene/ShapeParts.h"
#include "view3d/scene/_3Models.h"
#include "view3d/scene/_3Root.h"
#include "view3d/shapes/_3DrawLabelObjects.h"
#include "view3d/viewer/OglViewer.h"

namespace Yx3d {

_3LabelObject::_3LabelObject() = default;

_3LabelObject::_3LabelObject(const Style& style) : m_style(style) {}

_3LabelObject::~_3LabelObject() = default;

SmartPtr<_3LabelObject> _3LabelObject::standalone()
{
    SmartPtr<_3LabelObject> label = new _3LabelObject(Style{.standalone = true});
    label->init(CreateType::New, nullptr);
    return label;
}

void _3LabelObject::init(CreateType type, const Yx::AttrContainer* source)
{
    Base::init(type, source);
    // The cached anchor and the layout are not taken over, since they belong to the source's last
    // frame; the copy gets its own when it is drawn.
    if (const auto* original = dynamicCast<_3LabelObject>(source)) {
        m_caption = original->m_caption.load();
        m_globalPosition = original->getGlobalPosition();
        m_offset = original->getOffset();
        m_ownFont = original->m_ownFont.load();
        m_style = original->getStyle();
    } else if (!isA<_3Object>(source)) {
        setData(makeGeoContainer(make<_3PrimitiveAttrContainer>()));
    }
    setVisible(true);
}

Yx::ExecReturn _3LabelObject::changedNotify(const Yx::Notification& change)
{
    if (change.container == this && change.message == Yx::Message::Joined) {
        const Yx::AllocMain lock;
        if (const auto registry = findDrawLabelObjects())
            registry->registerLabel(this);
        if (Yx::Object* parent = getParent())
            parent->attr(MessageAttr).addObserver(this);
    }
    return Base::changedNotify(change);
}

SmartPtr<_3DrawLabelObjects> _3LabelObject::findDrawLabelObjects() const
{
    // changedNotify already holds this lock when it calls here, so the lock is taken twice on one
    // thread. Only direct children of the root are searched.
    const Yx::AllocMain lock;
    const _3Root* root = find3Root();
    for (size_t position = 0; root && position < root->getNumChildren(); ++position) {
        if (auto registry = dynamicCast<_3DrawLabelObjects>(root->getChild(position)))
            return registry;
    }
    return nullptr;
}

String _3LabelObject::getCaption() const
{
    if (String caption = m_caption; !caption.isEmpty())
        return caption;
    const Yx::Object* named = getStyle().standalone ? this : getParent();
    return named ? named->getDisplayName() : " ";
}

void _3LabelObject::setFont(i2DFont* font)
{
    // The optional tells a font set to null from one never set: the first makes getFont return
    // null, and drawLabel then stops; the second falls through to the model's font.
    m_ownFont = std::optional(SmartPtr<i2DFont>(font));
}

SmartPtr<i2DFont> _3LabelObject::getFont(const Style& style) const
{
    if (const auto own = m_ownFont.load())
        return *own;
    // Not kept from the start: the first view makes the fonts, and a label can be older than that.
    const auto context = _3Models::context();
    return context ? context->get2DFont(style.compactLayout ? FontId::Plain : FontId::Large) : nullptr;
}

_3LabelObject::Style _3LabelObject::getStyle() const
{
    const std::scoped_lock lock(m_lock);
    return m_style;
}

void _3LabelObject::setColorTextBoth(const Vec3f& color)
{
    setColorText(color);
    setColorTextHighlighted(color);
}

void _3LabelObject::setSpotRadii(int outer, int inner)
{
    restyle(&Style::spotOuterRadius, outer);
    restyle(&Style::spotInnerRadius, inner);
}

const _3Object* _3LabelObject::getAnnotatedNode() const
{
    return getStyle().standalone ? nullptr : dynamicCast<_3Object>(getParent());
}

bool _3LabelObject::isVisible(const Draw3dInfo& info) const
{
    if (!Base::isVisible(info))
        return false;
    const _3Object* annotated = getAnnotatedNode();
    return !annotated || annotated->getVisibleFlg();
}

bool _3LabelObject::isHighlighted() const
{
    const _3Object* annotated = getAnnotatedNode();
    return annotated ? annotated->isHighlighted() : Base::isHighlighted();
}

bool _3LabelObject::isHit(PixelRect Layout::*member, Vec2f pixel) const
{
    // Left and bottom edges belong to the rectangle, right and top do not: a box from 109 to 155
    // is hit at 109 but not at 155.
    const PixelRect rect = m_layout.load().*member;
    return getVisibleFlg() && rect.left <= pixel.x && pixel.x < rect.right && rect.bottom <= pixel.y &&
           pixel.y < rect.top;
}

int _3LabelObject::draw3d(Draw3dInfo& info)
{
    const iRender3D* renderer = info.getRenderer3D();
    const OglViewer* viewer = OglViewer::of(renderer);
    // Without a viewer or a root, the anchor of an earlier frame stays.
    if (const _3Root* root = viewer ? viewer->getSceneRoot() : nullptr)
        m_cachedPos = inqPosition(*root);
    return Visit::Continue;
}

Vec3f _3LabelObject::inqPosition(const _3Root& root) const
{
    // Put this way, a component that is no number counts as 0.
    const Vec3f global = getGlobalPosition();
    if (std::abs(global.x) > 0 || std::abs(global.y) > 0 || std::abs(global.z) > 0)
        return global + getOffset();

    const Yx::Object* parent = getParent();
    // The parent's transform applies to the position but not to the offset. With a parent moved by
    // (10, 0, 0), position (1, 2, 3) and offset (0, 0, 5), the anchor is (11, 2, 8).
    const Mat4d<double> toWorld = parent ? parent->calcTrafoTo(root.getParent()) : Mat4d<double>();
    return Vec3f(toWorld.transformPoint(Vec3d<double>(getPosition()))) + getOffset();
}

} // namespace Yx3d
