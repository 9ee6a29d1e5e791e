#include "Renderer3D/postprocess/CoordinateColorizer.h"

#include "Renderer3D/iRenderedView.h"
#include "model/ClippingBox.h"
#include "model/RootObject.h"
#include "view3d/scene/_3Root.h"
#include "view3d/scene/visitors/SceneBoundingBoxVisitor.h"

namespace Yx3d {

namespace {

SmartPtr<Yx::ClippingBox> modelBoxOf(const _3Object& node)
{
    return dynamicCast<Yx::ClippingBox>(node.getCorrespondingYXObject());
}

/// From the box's unit cube to the frame that the view's camera moves in; nothing for a node outside a scene.
std::optional<Mat4d<double>> frameInScene(const _3Object& node)
{
    const _3Root* root = node.find3Root();
    const Yx::Object* parent = node.getParent();
    if (!root || !parent)
        return {};

    // The node hears of a move no earlier than the colorizer does, so the model is asked.
    const auto modelBox = modelBoxOf(node);
    const auto own = modelBox ? modelBox->getDTrafoOut() : node.getDTrafoOut();
    return own.value_or(Mat4d<double>()) * parent->calcTrafoTo(root) * root->getDTrafoOut().value_or(Mat4d<double>());
}

/// A part of a model other than the whole of it, and outside its special folders.
bool isRegularPart(const Yx::Object* object)
{
    const Yx::RootObject* root = object ? object->findRoot() : nullptr;
    return root && root != object && !root->isSpecialFolderOrDescendand(object);
}

Yx::Box boxOfPoints(iRenderedView& view)
{
    const SmartPtr<_3Root> scene = view.getSceneRoot();
    if (!scene)
        return {};

    const auto hostViewer = Yx::BaseViewer::getViewer(&view);
    const auto shown = hostViewer ? hostViewer->getViewObject() : nullptr;
    SceneBoundingBoxVisitor visitor(shown, isRegularPart(shown));
    // By name, as the renderer does not otherwise depend on the shapes.
    for (const char* name : {"_3Mesh", "_3BoxBase", "_3Primitive", "_3Point2d"}) {
        if (const YxClass* type = YxClass::find(name))
            visitor.addClassToIgnore(type);
    }
    scene->traverseVisitor(visitor, Walk::PreAndDone);
    return visitor.getBBoxMaybeEmpty();
}

} // namespace

void ColorCoding::setBoundingBox(const Yx::BoundingBoxTemplate<double>& box)
{
    const Vec3d<double> half = box.getSize() / 2;
    x = {-half.x, half.x};
    y = {-half.y, half.y};
    z = {-half.z, half.z};
    distance = {0, half.length()};
}

CoordinateColorizer::CoordinateColorizer() = default;

CoordinateColorizer::~CoordinateColorizer()
{
    stopObserving();
}

ColorCoding CoordinateColorizer::getCoding() const
{
    const std::scoped_lock lock(m_mutex);
    return m_coding;
}

SmartPtr<_3Object> CoordinateColorizer::getClippingBox() const
{
    const std::scoped_lock lock(m_mutex);
    return m_clippingBox;
}

void CoordinateColorizer::initDefaultFromScene(iRenderedView& view, bool withRanges)
{
    const Yx::Box box = boxOfPoints(view);
    edit([&](ColorCoding& coding) {
        if (box.isEmpty() && withRanges) {
            coding.resetToDefaults();
        } else if (box.isEmpty()) {
            // Without ranges to fit, only the reference goes back to the origin; the ranges and steps stay.
            coding.referencePoint = {};
            coding.referencePose = {};
        } else {
            coding.referencePoint = box.getCenter();
            if (withRanges)
                coding.setBoundingBox(Yx::BoundingBoxTemplate<double>(box));
        }
        coding.name = ColorCoding::DefaultName;
        coding.isFromCamera = true;
    });
}

void CoordinateColorizer::attachClippingBox(_3Object* box)
{
    if (!box)
        return;

    detachClippingBox();
    edit([&](ColorCoding& coding) {
        m_clippingBox = box;
        coding.hasClippingBox = true;
    });
    if (const auto modelBox = modelBoxOf(*box))
        modelBox->attr(Yx::ClippingBox::Transformation).addObserver(this, Yx::Priority::First);
    updateFromClippingBox();
}

void CoordinateColorizer::detachClippingBox()
{
    stopObserving();
    // Released after the lock, as this may be the node's last reference.
    SmartPtr<_3Object> detached;
    const std::scoped_lock lock(m_mutex);
    std::swap(detached, m_clippingBox);
}

void CoordinateColorizer::updateFromClippingBox()
{
    const auto box = getClippingBox();
    const auto frame = box ? frameInScene(*box) : std::nullopt;
    if (!frame)
        return;

    Mat4d<double> scale, rotation;
    frame->decompose(scale, rotation);
    rotation.setTranslation({});
    const Vec3d<double> edges{std::abs(scale.at(0, 0)), std::abs(scale.at(1, 1)), std::abs(scale.at(2, 2))};

    edit([&](ColorCoding& coding) {
        coding.referencePoint = Vec3f(frame->getTranslation());
        coding.referencePose = Mat4f(rotation);
        coding.setBoundingBox({{}, edges});
    });
}

Yx::ExecReturn CoordinateColorizer::changedNotify(const Yx::Notification& change)
{
    if (change.token == Yx::ClippingBox::Transformation)
        updateFromClippingBox();
    return Base::changedNotify(change);
}

} // namespace Yx3d
