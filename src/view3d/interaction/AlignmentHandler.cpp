/*
 * Connects the alignment mode to its behaviour and turns clicks into points in global coordinates.
 * The handler and the behaviour refer to each other: the constructor sets the behaviour's pointer
 * back and the destructor clears it. For a click, the surface and a target under the cursor are
 * looked up separately, and where both exist their distances from the eye decide. The result is
 * global; toViewTrafo and toViewPoint carry such values on into view coordinates with the host
 * viewer's matrix.
 */
#include "view3d/interaction/AlignmentHandler.h"

#include "model/AllocMain.h"
#include "model/BaseViewer.h"
#include "model/Transform.h"
#include "view3d/interaction/ClickedPoint.h"
#include "view3d/scene/_3ModelContext.h"
#include "view3d/scene/_3Models.h"
#include "view3d/scene/_3Root.h"
#include "view3d/shapes/_3Point2d.h"
#include "view3d/shapes/_3Sphere.h"
#include "view3d/viewer/OglViewer.h"
#include "view3d/viewer/_3ObjectSelector.h"

namespace Yx3d {

using CS = AlignmentHandlerBehaviour::CS;

namespace AlignmentHandlerMath {

// Holds for rigid matrices only, since with a scale the transpose would not be the inverse.
// Example: a quarter turn about z with translation (1, 0, 0) gives the translation (0, 1, 0),
// which takes (1, 0, 0) back to the origin.
Mat4d<double> rigidInverse(const Mat4d<double>& trafo)
{
    Mat4d<double> inverse = trafo;
    transpose3x3(inverse);
    inverse.setTranslation(-inverse.transformDirection(trafo.getTranslation()));
    return inverse;
}

void transpose3x3(Mat4d<double>& trafo)
{
    for (size_t row = 0; row < 3; ++row) {
        // Starting right of the diagonal swaps each pair once; starting at 0 would swap every pair
        // back again.
        for (size_t column = row + 1; column < 3; ++column)
            std::swap(trafo.at(row, column), trafo.at(column, row));
    }
}

} // namespace AlignmentHandlerMath

AlignmentHandler::AlignmentHandler(std::shared_ptr<AlignmentHandlerBehaviour> behaviour)
    : ManipulatingHandler(HandlerType::Alignment), m_behaviour(std::move(behaviour))
{
    // The parameter has been moved from by now, so the body has to use the member. A null
    // behaviour is accepted, and the other methods check for it.
    if (m_behaviour)
        m_behaviour->setManipulatingHandler(this);
    setLeftMouseButtonBehaviour(m_behaviour);
}

AlignmentHandler::~AlignmentHandler()
{
    // The behaviour may outlive the handler in the current-behaviour slot; it must not call back.
    if (m_behaviour)
        m_behaviour->setManipulatingHandler(nullptr);
}

void AlignmentHandler::configure(const AlignmentHandlerBehaviour::Settings& settings, OglViewer& view)
{
    if (m_behaviour)
        m_behaviour->reconfigure(settings, view);
}

void AlignmentHandler::informActivated(bool active)
{
    // Deactivation removes nothing from the scene here. On activation the visual is added before
    // the base class hears of it.
    if (active && m_behaviour) {
        if (const auto view = getOglViewer())
            m_behaviour->addToScene(*view);
    }
    ManipulatingHandler::informActivated(active);
}

bool AlignmentHandler::OnKillFocus()
{
    // The base class's answer is dropped; the result depends only on whether the viewer is still
    // known and supported, in that order.
    ManipulatingHandler::OnKillFocus();
    return Yx::BaseViewer::isKnownViewer(getViewer()) && isViewerSupported(getViewer());
}

namespace {

// The filter for the pick in pickTarget, which does not check the type of the hit again. It takes
// the lock itself because the pick runs before pickTarget takes its own.
bool isNotAlignmentTarget(_3Object* node)
{
    const Yx::AllocMain lock;
    return !isA<_3Sphere>(node) && !isA<_3Point2d>(node);
}

/// Whether the node still stands for its data-model object, that is observes it.
bool observesItsObject(const _3Object& node, Yx::Object& object)
{
    return object.hasObserver(&node) || object.attr(Yx::Object::MessageAttr).hasObserver(&node);
}

/// The origin of a target: a sphere's centre, a reference point's position.
Vec3d<double> originOf(const Yx::Object& object)
{
    const Mat4d<double> toGlobal = object.calcTrafoTo(nullptr);
    // Such an object has its place in Position, within the system that the matrix describes, so
    // the matrix's translation alone would miss it.
    if (const auto* placed = dynamicCast<Yx::Object2d>(&object); placed && !object.getDTrafoOut())
        return toGlobal.transformPoint(placed->get(Yx::Object2d::Position));
    return toGlobal.getTranslation();
}

// The node is kept beside the point because pickAlignmentPoint still needs a sphere's radius from
// it.
struct TargetHit {
    SmartPtr<_3Object> node;
    Vec3d<double> point;
};

std::optional<TargetHit> pickTarget(const Vec2i& cursor, OglViewer* view)
{
    _3ObjectSelector* selector = _3Models::context() ? _3Models::context()->get3ObjectSelector() : nullptr;
    if (!selector)
        return {};
    const PickDescriptor pick = selector->pick(view, cursor, nullptr, isNotAlignmentTarget, true);
    if (!pick.hitObject)
        return {};
    const Yx::AllocMain lock;
    const auto object = pick.hitObject->getCorrespondingYXObject();
    // A node that no longer observes its object may show an outdated state, so it does not count
    // as a target.
    if (!object || !observesItsObject(*pick.hitObject, *object))
        return {};
    return TargetHit{pick.hitObject, originOf(*object)};
}

Mat4d<double> viewToGlobal(OglViewer* view)
{
    const auto host = view ? Yx::BaseViewer::getViewer(view) : nullptr;
    const auto* spatial = dynamicCast<Yx::Base3dViewer>(host.get());
    return spatial ? spatial->getTrafoToGlobal() : Mat4d<double>();
}

} // namespace

AlignmentPick pickAlignmentPoint(const Vec2i& cursor, OglViewer* view)
{
    using Point = AlignmentHandlerMath::Vec<CS::current>;
    // The surface is taken where a measurement takes it: on the scan points, not in front of them.
    const auto depth = view ? surfacePointClickedAt(*view, cursor) : std::nullopt;
    const auto target = pickTarget(cursor, view);
    if (!depth && !target)
        return {};
    if (!target)
        return {true, Point(*depth)};
    if (!depth)
        return {true, Point(target->point)};

    // Both results exist here, and a surface point is only looked for with a view, so `view` is
    // not null. Without a scene root there is no eye to compare from, and the click counts as a
    // miss.
    const _3Root* root = view->getSceneRoot();
    if (!root)
        return {};
    const Vec3d<double> eye(root->getCamPosGlobalCS());
    const double toDepth = (*depth - eye).length();
    double toTarget = (target->point - eye).length();
    // The click meets a sphere's front, not its centre, so the radius comes off before the
    // comparison.
    if (const auto* sphere = dynamicCast<_3Sphere>(target->node.get()))
        toTarget -= sphere->getRadius();
    // A margin in the target's favour. Example: with the centre 10 away and a radius of 0.1, the
    // target counts as 9.88 away; a surface at 9.92 yields the centre, one at 9.85 yields the
    // surface point. A tie goes to the target.
    toTarget -= 0.02;
    return {true, Point(toTarget > toDepth ? *depth : target->point)};
}

AlignmentHandlerMath::Trafo<CS::desired, CS::view>
toViewTrafo(const AlignmentHandlerMath::Trafo<CS::desired, CS::current>& trafo, OglViewer* view)
{
    const AlignmentHandlerMath::Trafo<CS::view, CS::current> toGlobal{viewToGlobal(view)};
    // Read from right to left: desired to current by `trafo`, then current to view by the inverse.
    return toGlobal.inverse() * trafo;
}

AlignmentHandlerMath::Vec<CS::view> toViewPoint(const AlignmentHandlerMath::Vec<CS::current>& point, OglViewer* view)
{
    const AlignmentHandlerMath::Trafo<CS::view, CS::current> toGlobal{viewToGlobal(view)};
    return toGlobal.inverse().applyToPoint(point);
}

} // namespace Yx3d
