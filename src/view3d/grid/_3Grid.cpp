/*
 * Places a grid below its parent, draws and picks it, and keeps its style's cache. The placement
 * is the grid's own transformation, followed by the frame its parent offers and a correction for
 * scaled parents; draw3d uses a float copy of it that lasts until globTrafoChanged marks it stale.
 * After a change of parent, adjustToKeepGlobalCoord rewrites the attributes so that the grid stays
 * where it was in the world. draw3d leaves its matrix on the stack for the children, and
 * draw3dDone takes it off again. The style's cache has a spin lock of its own and belongs to one
 * style at a time.
 */
#include "view3d/grid/_3Grid.h"

#include "Renderer3D/Draw3dInfo.h"
#include "model/AllocMain.h"
#include "model/RootObject.h"
#include "model/Shapes.h"
#include "points/scan/PhotoData.h"
#include "points/scan/PtSetObject.h"
#include "view3d/camera/Camera.h"
#include "view3d/material/_3Appearance.h"
#include "view3d/scene/ShapeDrawing.h"
#include "view3d/scene/_3Root.h"

#include <cmath>
#include <numbers>

namespace Yx3d {
namespace {

constexpr double Pi = std::numbers::pi;

bool roundsToZero(double value)
{
    // Callers scale the value first to choose the tolerance: a factor of 1000 makes it 0.0005.
    return std::abs(value) < 0.5;
}

/// The angle of a unit direction (a, b) in the plane, by the rule that keeps the result in (-3/4 pi, 5/4 pi].
double angleOf(double a, double b)
{
    // Arc cosine and arc sine both lose precision near 1 and -1, so the smaller component is used.
    // (-0.6, -0.8) gives -acos(-0.6) = -2.21, while (-0.8, -0.6) gives pi - asin(-0.6) = 3.79. The
    // clamp keeps a component that rounding took past 1 from yielding NaN.
    if (std::abs(a) <= std::abs(b)) {
        const double angle = std::acos(std::clamp(a, -1.0, 1.0));
        return b < 0 ? -angle : angle;
    }
    const double angle = std::asin(std::clamp(b, -1.0, 1.0));
    return a < 0 ? Pi - angle : angle;
}

/// The rotation part alone, as a matrix.
Mat4d<double> rotationPart(const Mat4d<double>& m)
{
    Mat4d<double> rotation = m;
    // Nothing but the translation is cleared. A scale in the matrix stays, which is why the caller
    // normalizes the directions it transforms.
    rotation.setTranslation({0, 0, 0});
    return rotation;
}

/// Whether an axis of the chain's transformation is not of unit length.
bool isScaled(const Mat4d<double>& chain)
{
    for (size_t row = 0; row < 3; ++row) {
        // An axis of length 1.001 has a squared length of 1.002 and counts as scaled; one of
        // 1.0002 still passes as rounding.
        if (!roundsToZero((chain.getRow(row).squaredLength() - 1) * 1000))
            return true;
    }
    return false;
}

} // namespace

const String _3Grid::name_postfix = "Grid";

double calcRotationBetweenVectors(Mat4d<double>& m, const Vec3d<double>& from, const Vec3d<double>& to)
{
    const Vec3d<double> cross = from.cross(to);
    // This is the sine of the angle just because both vectors have unit length, which the caller
    // must see to.
    const double sine = cross.length();
    Vec3d<double> axis;
    double angle = 0;
    if (roundsToZero(sine * 100000)) {
        if (from.dot(to) >= 0) {
            m.resetRotation();
            return 0;
        }
        // Opposite directions: any axis square to them will do.
        Vec3d<double> auxiliary{0, 1, 0};
        // Picks the coordinate axis along which `from` has its smallest component, so that the
        // cross product below cannot vanish. For (0, 0, 1) that is the y axis, and the rotation
        // axis becomes (-1, 0, 0).
        double component = std::abs(from.y);
        if (std::abs(from.y) > std::abs(from.x))
            auxiliary = {1, 0, 0}, component = std::abs(from.x);
        if (std::abs(from.z) < component)
            auxiliary = {0, 0, 1};
        axis = from.cross(auxiliary).normalized();
        angle = Pi;
    } else {
        axis = cross / sine;
        const double s = std::clamp(sine, -1.0, 1.0), c = std::clamp(from.dot(to), -1.0, 1.0);
        if (std::abs(c) <= std::abs(s)) {
            angle = std::acos(c);
            if (s < 0)
                angle = -angle;
        } else {
            // Arc sine alone cannot tell 10 degrees from 170; a negative cosine selects the larger
            // angle.
            angle = std::asin(s);
            if (c < 0)
                angle = Pi - angle;
        }
    }
    m.setRotation(axis, angle);
    return angle;
}

_3Grid::_3Grid()
{
    ++instanceCount;
}

_3Grid::~_3Grid()
{
    --instanceCount;
}

void _3Grid::init(CreateType type, const Yx::AttrContainer* source)
{
    // The plane's own containers are not wanted: a grid has its own.
    _3Primitive::init(type, source);
    // A container that came with the base initialisation is kept, and its placement and style are
    // marked as changed instead.
    if (!getGridDataContainer()) {
        auto container = make<_3GridDataContainer>();
        container->init(CreateType::New, nullptr);
        setData(container);
    } else {
        touchPlacementAndStyle();
    }
}

void _3Grid::initRead()
{
    Base::initRead();
    // The data container has made a style for the attributes it started with, before the file's replaced them: what
    // the file says goes through the checks that a change would, and the style and lines are made again.
    if (_3GridAttrContainer* attributes = getGridDataContainer() ? getGridAttrContainer() : nullptr) {
        // Checked before the touch, so that whatever is made again starts from valid values.
        attributes->validateAll();
        touchPlacementAndStyle();
    }
}

void _3Grid::touchPlacementAndStyle()
{
    if (_3GridAttrContainer* attributes = getGridAttrContainer()) {
        attributes->attr(_3GridAttrContainer::Rotation).touch();
        attributes->attr(_3GridAttrContainer::GridStyle).touch();
    }
}

_3GridAttrContainer* _3Grid::getGridAttrContainer() const
{
    const _3GridDataContainer* container = getGridDataContainer();
    return container ? container->getGridAttrContainer() : nullptr;
}

_3GridStyle* _3Grid::getGridStyle() const
{
    const _3GridDataContainer* container = getGridDataContainer();
    return container ? container->getGridStyle() : nullptr;
}

Yx::ExecReturn _3Grid::changedNotify(const Yx::Notification& change)
{
    // A grid without a model object highlights itself when selected. The notification goes on to
    // the base class in either case.
    if (change.container == this && change.token == ActionAttr && change.action == Yx::Message::Selected &&
        !getCorrespondingYXObject()) {
        setHighlighted(true);
        update3dViewer(false);
    }
    return Base::changedNotify(change);
}

// Placement

bool _3Grid::calcAttachmentTrafoOut(Mat4d<double>& frame, const Yx::Object* object)
{
    if (!object)
        return false;
    // Declared outside the condition because it holds the reference that keeps the model object
    // alive: `object` may point to it until the function returns.
    SmartPtr<Yx::Object> mirrored;
    if (const auto* node = dynamicCast<_3Object>(object); node && (mirrored = node->getCorrespondingYXObject()))
        object = mirrored;
    const Yx::AllocMain lock;
    const Yx::RootObject* modelRoot = object->findRoot();
    if (!modelRoot)
        return false;

    // For a plane, its two default axes become x and y, turned into the frame of the plane's
    // parent, and their cross product becomes the normal. A plane that is not a PlaneEx leaves the
    // origin where it is.
    if (const auto* plane = dynamicCast<Yx::Plane>(object)) {
        const auto [first, second] = plane->calcDefaultAxes();
        const Mat4d<double> toParent = rotationPart(modelRoot->calcTrafoTo(plane->getParent()));
        const Vec3d<double> x = toParent.transformDirection(first).normalized();
        const Vec3d<double> y = toParent.transformDirection(second).normalized();
        frame = Mat4d<double>::fromAxes(x, y, x.cross(y));
        if (isA<Yx::PlaneEx>(plane))
            frame.setTranslation(plane->get(Yx::PlaneEx::Position));
        return true;
    }
    if (const auto* scan = dynamicCast<Yx::PtSetObject>(object)) {
        // A scan without a photo offers the identity. With one, the frame is the camera's, moved
        // ahead along its negative z by the display distance.
        frame = Mat4d<double>();
        if (const auto photo = dynamicCast<Yx::PhotoData>(scan->getPointSet())) {
            frame = Yx::PhotoCamera::TRAFO_CAMERA2SCAN;
            const Vec3d<double> ahead(0, 0, -photo->getDisplayDistance());
            frame.setTranslation(frame.getTranslation() + frame.transformDirection(ahead));
            frame[15] = 1;
        }
        return true;
    }
    // No frame for other kinds of parent. Whenever the result is false, `frame` is as the caller
    // passed it.
    return false;
}

std::optional<Mat4d<double>> _3Grid::placement(bool out) const
{
    const _3GridAttrContainer* attributes = getGridAttrContainer();
    if (!attributes)
        return {};
    const Mat4d<double>& own = out ? attributes->getDTrafoOut() : attributes->getDTrafoIn();
    const SmartPtr<Yx::Object> parent = retainParent();
    if (!parent)
        return own;

    Mat4d<double> result = own;
    if (Mat4d<double> frame; calcAttachmentTrafoOut(frame, parent)) {
        if (out) {
            // Products apply the left factor first: from the grid to the attachment frame, then to
            // the parent. The inward matrix is the inverse, so there the order is reversed and the
            // frame inverted.
            result = own * frame;
        } else {
            frame.invertRigid();
            result = frame * own;
        }
    }
    const Mat4d<double> chain = parent->calcTrafoTo(find3Root());
    if (isScaled(chain)) {
        // The grid keeps its place below a scaled parent, and its spacing in the world's units.
        Mat4d<double> scale, rotation;
        chain.decompose(scale, rotation);
        // The correction is worked out on the outward matrix; an inward one is inverted for it and
        // inverted back at the end.
        Mat4d<double> outward = out ? result : result.inverted();
        const Vec3d<double> translation = outward.getTranslation();
        outward = outward * scale.inverted();
        // The inverse scale has shrunk the position as well, which must be put back. Below a
        // parent scaled by 2, a grid at 4 with a spacing of 1 stays at 4, so at 8 above the
        // parent, and its spacing of 0.5 there comes out as 1.
        outward.setTranslation(translation);
        result = out ? outward : outward.inverted();
    }
    return result;
}

std::optional<Mat4d<double>> _3Grid::getDTrafoOut() const
{
    return placement(true);
}

std::optional<Mat4d<double>> _3Grid::getDTrafoIn() const
{
    return placement(false);
}

const Mat4f& _3Grid::getTrafoOut() const
{
    // Both copies are filled together, since getTrafoIn relies on this call for its own. Without
    // attributes both are the identity.
    if (!m_trafoCachesValid) {
        m_trafoOutCache = Mat4f(getDTrafoOut().value_or(Mat4d<double>()));
        m_trafoInCache = Mat4f(getDTrafoIn().value_or(Mat4d<double>()));
        m_trafoCachesValid = true;
    }
    return m_trafoOutCache;
}

const Mat4f& _3Grid::getTrafoIn() const
{
    getTrafoOut();
    return m_trafoInCache;
}

void _3Grid::globTrafoChanged()
{
    m_trafoCachesValid = false;
}

Mat4d<double> _3Grid::parentFrameInWorld(const Yx::Object* parent)
{
    if (!parent)
        return {};
    const auto* node = dynamicCast<_3Object>(parent);
    // A scene node and a model object reach the world by different calls. No parent at all counts
    // as the world itself.
    const Mat4d<double> world = node ? node->calcTrafoToGlobal() : parent->calcTrafoTo(nullptr);
    Mat4d<double> frame;
    return calcAttachmentTrafoOut(frame, parent) ? frame * world : world;
}

void _3Grid::adjustToKeepGlobalCoord(const Yx::Object* previousParent)
{
    // Must run after the move, because the new parent is read from the grid itself.
    const SmartPtr<Yx::Object> current = retainParent();
    _3GridAttrContainer* attributes = getGridAttrContainer();
    if (previousParent == current || !attributes)
        return;
    // Leads from the old parent's frame through the world into the new one's. With unrotated
    // parents at x = 10 and x = 4, a grid at 1 moves to 1 + 10 - 4 = 7.
    const Mat4d<double> change = parentFrameInWorld(previousParent) * parentFrameInWorld(current).inverted();

    // Normal and rotation are read before either is written, as the new rotation is derived from
    // the old pair.
    const Vec3d<double> oldNormal = Vec3d<double>(attributes->get(_3GridAttrContainer::Normal)).normalized();
    const double oldRotation = attributes->get(_3GridAttrContainer::Rotation);
    const Vec3d<double> position = change.transformPoint(Vec3d<double>(attributes->get(_3GridAttrContainer::Position)));
    const Vec3d<double> normal = change.transformDirection(oldNormal).normalized();
    attributes->set(_3GridAttrContainer::Position, Vec3f(position), {.who = this});
    attributes->set(_3GridAttrContainer::Normal, Vec3f(normal), {.who = this});

    // The old x direction of the grid, tilted as the old normal tilts the plane, taken to the new parent and laid
    // back into the plane of the new normal.
    Mat4d<double> tilt, level;
    calcRotationBetweenVectors(tilt, {0, 0, 1}, oldNormal);
    calcRotationBetweenVectors(level, normal, {0, 0, 1});
    Vec3d<double> x = tilt.transformDirection({std::cos(oldRotation), std::sin(oldRotation), 0});
    x = level.transformDirection(change.transformDirection(x));
    // The change may carry a scale, and angleOf needs a unit direction. The lower bound avoids a
    // division by zero when nothing of x is left in the plane.
    const SVec2d<double> inPlane = SVec2d<double>(x.x, x.y) / std::max(SVec2d<double>(x.x, x.y).length(), 1e-300);
    attributes->set(_3GridAttrContainer::Rotation, angleOf(inPlane.x, inPlane.y), {.who = this});
}

SVec2d<double> _3Grid::getResolutionRatios() const
{
    const _3GridAttrContainer* attributes = getGridAttrContainer();
    if (!attributes)
        return {0, 0};
    const auto x = attributes->get(_3GridAttrContainer::GridXScale),
               y = attributes->get(_3GridAttrContainer::GridYScale);
    const auto step = attributes->get(_3GridAttrContainer::GridResolution);
    // A range from -10 to 10 with a step of 5 gives 4. The ratio is not rounded, so a partial cell
    // shows as a fraction.
    return {(x.y - x.x) / step.x, (y.y - y.x) / step.y};
}

// Drawing and picking

int _3Grid::draw3d(Draw3dInfo& info)
{
    updateVisibilityFlgs(info);
    iRender3D& renderer = *info.getRenderer3D();
    const bool picking = renderer.isSelectionFrame();
    // The lines are drawn in the grid's own pass, the labels once the scene is whole (see the style).
    const bool lines = isVisible(info);
    const bool labels = !picking && getVisibleFlg() && _3GridStyle::isLabelPass(info);
    // Leaves before the matrix is pushed, so the stack is unchanged.
    if (!lines && !labels && !drawChildren())
        return Visit::SkipChildren;

    // A copy, because the push below changes the top of the stack; the selection is drawn with the
    // parent's matrix.
    const Mat4f parentToEye = info.getMatrixStack().top();
    pushMatrix(info, getTrafoOut());
    const Mat4f& toEye = info.getMatrixStack().top();
    renderer.loadMatrix(toEye);
    // A grid that is culled or has nothing of its own to draw in this pass still lets its children
    // be visited, with its matrix in place.
    if (isCulled(getBBox(), toEye, info) || (!lines && !labels))
        return childrenVisit(*this);

    const bool highlighted = !picking && isHighlighted();
    _3GridDataContainer* container = getGridDataContainer();
    // Holds a reference, so the style stays alive until the drawing is done even if the container
    // gets another.
    const SmartPtr<_3GridStyle> style = container ? container->getGridStyle() : nullptr;
    if (highlighted && lines) {
        drawSelection(*this, parentToEye, info);
        renderer.loadMatrix(toEye);
    }
    // Also reached when just the labels are due, so the style has to tell the passes apart itself.
    if (style && !picking) {
        SmartPtr<_3Appearance> appearance = container->getAppearance();
        if (highlighted || looksSelected(*this, info))
            appearance = setSelectionAppearance(appearance);
        renderer.applyAppearance(appearance);
        style->render3d(*container, *this, info, highlighted);
    } else if (style && lines) {
        style->pick3d(*container, *this, info);
    }
    if (!picking && lines && getVisibleNameFlg()) {
        renderer.loadMatrix(toEye);
        // The name stands at the grid's origin in eye coordinates, shifted by 0.1 along z.
        drawObjName(info, toEye.getTranslation() + Vec3f(0, 0, 0.1f));
    }
    renderer.loadMatrix(toEye);
    return childrenVisit(*this);
}

int _3Grid::draw3dDone(Draw3dInfo& info)
{
    // Takes off the matrix that draw3d pushed; the two calls have to stay paired.
    popMatrix(info);
    return drawChildren() ? Visit::Continue : Visit::SkipChildren;
}

Yx::Box _3Grid::getBBox() const
{
    const _3GridDataContainer* container = getGridDataContainer();
    const _3Geometry* geometry = container ? container->getGeometry() : nullptr;
    // Until there are lines, the box of the base class stands in.
    return geometry ? geometry->getBBox() : _3Object::getBBox();
}

unsigned _3Grid::getNumRenderObjects() const
{
    return getGridStyle() ? 4 : 0;
}

_3Object* _3Grid::matchPickResult(_3Object* picked, unsigned index)
{
    if (picked == this && getLayer() < 0 && find3Root())
        return this;
    return Base::matchPickResult(picked, index);
}

// The style's cache

BaseNode* _3Grid::getStyleCache_unsafe(const _3GridStyle* style) const
{
    std::scoped_lock lock(m_cacheLock);
    if (m_styleCacheOwner == style && m_styleCache)
        return m_styleCache;
    // A request by another style drops the cache, so styles taking turns on one grid would each
    // rebuild it. The pointer returned on a hit carries no reference and holds until the cache is
    // set or dropped.
    m_styleCache.reset();
    m_styleCacheOwner = nullptr;
    return nullptr;
}

void _3Grid::setStyleCache_unsafe(const _3GridStyle* style, BaseNode* cache)
{
    std::scoped_lock lock(m_cacheLock);
    // Owner and cache change under one lock, so a reader cannot see one style paired with the
    // cache of another.
    m_styleCacheOwner = style;
    m_styleCache = cache;
}

void _3Grid::invalidateStyleCache() const
{
    std::scoped_lock lock(m_cacheLock);
    m_styleCache.reset();
    m_styleCacheOwner = nullptr;
}

void _3Grid::invalidateStyleCache(const _3AttrContainer* container)
{
    if (!container)
        return;
    // One container can be shared by several objects; those that are not grids are passed over.
    for (const auto& node : container->extractSharedObjects()) {
        if (const auto* grid = dynamicCast<_3Grid>(node.get()))
            grid->invalidateStyleCache();
    }
}

} // namespace Yx3d
