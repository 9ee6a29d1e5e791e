/*
 * Carries out what a picked surface is for: levelling the view object, laying the default grid,
 * placing a clipping box or turning the camera. Each tool exists for three picked points, through
 * processTriangle, and for one click, through processPlane. Three points arrive in the scene
 * root's coordinates and a clicked plane in the view's, so the two ways convert differently before
 * they meet in shared helpers. The helpers change the model under AllocMain and the scene under
 * AllocScene, one after the other and not nested.
 */
#include "view3d/interaction/SurfaceActions.h"

#include "base/FieldFigure.h"
#include "model/AllocMain.h"
#include "model/AppInterface.h"
#include "model/ClippingBox.h"
#include "model/Command.h"
#include "model/Functors.h"
#include "model/JSONWriter.h"
#include "model/Models.h"
#include "model/Names.h"
#include "model/RootObject.h"
#include "view3d/camera/Camera.h"
#include "view3d/camera/NavigationCtrl.h"
#include "view3d/grid/_3Grid.h"
#include "view3d/scene/_3Root.h"
#include "view3d/viewer/AllocScene.h"
#include "view3d/viewer/OglViewer.h"

#include <json/value.h>
#include <json/writer.h>

#include <numbers>

namespace Yx3d {
namespace {

// In radians. A surface normal less than this away from the camera's direction points away from
// the viewer.
constexpr double RightAngle = std::numbers::pi / 2;

/// What the actions need of the view, or nothing when one of them is missing.
struct Surroundings {
    // A plain pointer that keeps nothing alive, unlike the smart pointers beside it, so a
    // Surroundings should not be kept beyond the action it was made for.
    _3Root* root = nullptr;
    SmartPtr<Camera> camera;
    SmartPtr<Yx::Base3dViewer> host;
    SmartPtr<Yx::RootObject> model;
};

// Each step depends on the one before, so a null view, a missing root or camera, a viewer of
// another kind or a missing model all end in an empty result. Callers then do nothing.
std::optional<Surroundings> surroundingsOf(OglViewer* view)
{
    Surroundings found;
    found.root = view ? view->getSceneRoot() : nullptr;
    found.camera = found.root ? found.root->getCamera() : nullptr;
    if (!found.camera)
        return {};
    found.host = dynamicCast<Yx::Base3dViewer>(Yx::BaseViewer::getViewer(view).get());
    found.model = found.host ? Yx::Models::theRoot() : nullptr;
    if (!found.model)
        return {};
    return found;
}

// Leads from the root's coordinates to the view's. A root with no transformation set gets a
// default matrix.
Mat4d<double> rootTrafo(const _3Root& root)
{
    return root.getDTrafoOut().value_or(Mat4d<double>());
}

// Takes its argument by value because invert() works in place; the caller's matrix stays as it is.
Mat4d<double> inverted(Mat4d<double> matrix)
{
    matrix.invert();
    return matrix;
}

/// So that the host can say what turned and undo it.
void reportLevelling(const Yx::Object& object, const Mat4d<double>& before, const Mat4d<double>& after)
{
    const auto app = Yx::Models::the()->getAppInterface();
    if (!app || !app->hasMessageSink())
        return;
    Json::Value message(Json::objectValue);
    message["Object"] = object.getUuid().toString().utf8();
    Yx::JSONWriter::write(message, "Before", before);
    Yx::JSONWriter::write(message, "Transformation", after);
    Json::StreamWriterBuilder compact;
    compact["indentation"] = "";
    const std::string text = Json::writeString(compact, message);
    app->sendMessage(LevelledTopic, std::vector<uint8_t>(text.begin(), text.end()), "application/json");
}

/// `normal` is the surface's in global coordinates and `cameraSide` the same in the view's.
void levelViewObject(OglViewer& view, const Surroundings& at, Vec3d<double> normal, const Vec3f& cameraSide,
                     bool alignNormalDirection)
{
    SmartPtr<Yx::Transform> shown;
    Mat4d<double> before, after;
    {
        // Held from reading the object's transformation until the new one is set, so that both
        // belong to the same state of the model.
        const Yx::AllocMain lock;
        shown = dynamicCast<Yx::Transform>(at.host->getViewObject());
        if (!shown)
            return;
        // Towards the viewer. A surface seen edge-on keeps its normal.
        if (double(at.camera->extractCamDir().angle(cameraSide)) < RightAngle)
            normal = -normal;
        // The normal faces the viewer by now. Without alignNormalDirection its opposite is what
        // shall point up.
        const Vec3d<double> wanted = alignNormalDirection ? normal : -normal;
        // Taken into the object's own frame, so the rotation that brings this direction to Z does
        // not depend on how the object was turned before.
        const Vec3d<double> local = inverted(shown->calcTrafoTo(nullptr)).transformDirection(wanted);
        // This is the cross product of the direction with Z, the axis about which the shortest
        // turn brings it upright. For (1, 0, 0) it is (0, -1, 0) with an angle of a quarter turn,
        // which takes X to Z.
        Vec3d<double> axis(local.y, -local.x, 0);
        axis.normalize();
        const double angle = local.angle({0, 0, 1});
        before = shown->getDTrafoOut().value_or(Mat4d<double>());
        // Starting from a copy keeps what setRotation does not touch, and leaves `before` intact
        // for the report.
        after = before;
        after.setRotation(axis, angle);
        shown->setDTrafoOut(after);
        shown->setLeveled(true);
        at.host->setSimpleExamineDisabled(false);
    }
    {
        // The model's lock has ended with the block above; the redraw needs only to read the
        // scene.
        const AllocScene lock(&view, AllocScene::getReadContext());
        view.updateSecondary(true);
    }
    reportLevelling(*shown, before, after);
}

// Point and normal must be in the root's coordinates. Three picked points already are; the
// one-click caller converts its plane first. Without a root or a default grid nothing happens.
void attachDefaultGrid(OglViewer& view, const Vec3f& point, const Vec3f& normal, bool oneClick)
{
    const AllocScene lock(&view, AllocScene::getWriteContext());
    _3Root* root = view.getSceneRoot();
    if (_3Grid* grid = root ? _3Grid::getDefaultInstance(root, false) : nullptr)
        grid->attachGridToSurface(point, normal, oneClick);
}

/// `align` puts the box on the surface, in global coordinates; it is not called when the box cannot be placed.
void createClippingBoxOnSurface(OglViewer& view, const Surroundings& at, bool needsKnownViewer,
                                const std::function<void(Yx::ClippingBox&)>& align, bool smartHandlerActive)
{
    // Made before the lock below is taken, since the function takes and releases AllocMain itself.
    // The box comes back not yet clipping.
    const auto box = createAndInitializeClippingBox(at.model);
    {
        Yx::AllocMain lock;
        if (!box || (needsKnownViewer && !Yx::BaseViewer::isKnownViewer(at.host.get())))
            return;
        {
            // What the move puts off to the model's thread is done before the box is enabled.
            const Yx::FunctorThreadSync moved;
            // The lock is released after the move but inside the block, because the wait for the
            // model's thread comes at the block's end and that thread may need the lock.
            align(*box);
            lock.release();
        }
        lock.lock();
        box->enableClippingBox(true);
        {
            // The lock is given up just for the warning and is back at the end of this block,
            // since the lines after it work on the model again.
            const Yx::ReleaseAllocMain released(lock);
            Yx::ClippingBoxHelper::checkGlobalClippingShowWarning();
        }
        box->request(Yx::Message::Selected);
        // Box to global, then global to view: with row vectors the left factor applies first. The
        // translation is thus the box's origin in view coordinates, and the camera turns about it
        // from now on.
        const Mat4d<double> inView = box->calcTrafoTo(nullptr) * at.host->getTrafoFromGlobal();
        at.camera->setRotCenter(Vec3f(inView.getTranslation()));
    }
    {
        const AllocScene lock(&view, AllocScene::getReadContext());
        view.updateSecondary(true);
    }
    // The host hears of the box only when it is placed, enabled and drawn, and with both locks
    // released.
    at.host->objectCreated(box, false);
    // A smart handler that is active keeps control; otherwise the view goes back to examining, if
    // that command exists.
    if (!smartHandlerActive) {
        if (Yx::Command* examine = Yx::UIDispatcher::getCommand("View3d:Examine"))
            examine->execute(Yx::StateContext::current());
    }
}

} // namespace

// Gives null without a root, a model context or a folder for the box, and callers must test for
// it.
SmartPtr<Yx::ClippingBox> createAndInitializeClippingBox(const SmartPtr<Yx::RootObject>& root)
{
    if (!root || !Yx::Models::theContext())
        return nullptr;
    Yx::AllocMain lock;
    const auto folder = Yx::ClippingBoxHelper::inquireClippingBoxesFolder(root.get());
    if (!folder)
        return nullptr;
    const auto box = make<Yx::ClippingBox>();
    box->setBoxVisible(true);
    box->setClippingMode(Yx::ClippingBox::KeepInside);
    // Off until the box has its place, so that it does not clip the scene from its initial
    // position. createClippingBoxOnSurface enables it after aligning.
    box->enableClippingBox(false);
    {
        // Its nodes are made on the model's thread; the box is ready once they are. Work of other threads is not
        // waited for.
        const Yx::FunctorThreadSync made;
        // The same order as in createClippingBoxOnSurface: release the lock first, then wait for
        // the model's thread at the end of the block.
        folder->addChild(box);
        lock.release();
    }
    lock.lock();
    return box;
}

// Triangles

void AlignViewObjToPickedTriangleBehavior::processTriangle(std::vector<Vec3f>& points, SmartPtr<_3TriangleAlign> visual)
{
    if (points.size() == 3)
        alignViewObjectToTriangle(points);
    // Hidden whether or not there were three points to act on. The camera tool differs: it keeps
    // the visual unless the camera was aligned.
    visual->setVisible(false);
}

void AlignViewObjToPickedTriangleBehavior::alignViewObjectToTriangle(const std::vector<Vec3f>& points)
{
    if (const auto at = surroundingsOf(m_viewer.get())) {
        Vec3f normal;
        computeTriangleNormal(points, normal);
        // The normal goes from root to view, then from view to global. Both are handed on: the
        // global one to turn the object, the view's to compare with the camera's direction.
        const Vec3d<double> inView = rootTrafo(*at->root).transformDirection(Vec3d<double>(normal));
        levelViewObject(*m_viewer, *at, at->host->getTrafoToGlobal().transformDirection(inView), Vec3f(inView),
                        alignNormalDirection);
    }
}

void AttachDefaultGridToSurfacetBehaviour::processTriangle(std::vector<Vec3f>& points, SmartPtr<_3TriangleAlign> visual)
{
    if (points.size() == 3)
        attachDefaultGridToSurface(points);
    visual->setVisible(false);
}

void AttachDefaultGridToSurfacetBehaviour::attachDefaultGridToSurface(const std::vector<Vec3f>& points)
{
    // The mean has to be in place before computeTriangleBarycenter runs, so that it remains when
    // there is no crossing point. For (0, 0, 0), (3, 0, 0) and (0, 3, 0) both ways give (1, 1, 0).
    if (m_viewer) {
        // For three points on a line the medians do not cross; their mean stands in.
        Vec3f barycenter = (points[0] + points[1] + points[2]) / 3, normal;
        computeTriangleBarycenter(points, barycenter);
        computeTriangleNormal(points, normal);
        attachDefaultGrid(*m_viewer, barycenter, normal, false);
    }
}

void CreateClippingBoxAttachedToSurfaceBehaviour::processTriangle(std::vector<Vec3f>& points,
                                                                  SmartPtr<_3TriangleAlign> visual)
{
    if (points.size() == 3)
        createClippingBoxAttachedToSurface(points);
    visual->setVisible(false);
}

void CreateClippingBoxAttachedToSurfaceBehaviour::createClippingBoxAttachedToSurface(const std::vector<Vec3f>& points)
{
    if (const auto at = surroundingsOf(m_viewer.get())) {
        Vec3f normal;
        computeTriangleNormal(points, normal);
        // Root to view, then view to global, in one matrix for both the points and the normal.
        const Mat4d<double> toGlobal = rootTrafo(*at->root) * at->host->getTrafoToGlobal();
        // The function calls `align` before it returns, so capturing local variables by reference
        // is fine here. The false drops the test for a known viewer that the one-click tool asks
        // for.
        createClippingBoxOnSurface(
            *m_viewer, *at, false,
            [&](Yx::ClippingBox& box) {
                std::vector<Vec3d<double>> global;
                for (const Vec3f& point : points)
                    global.push_back(toGlobal.transformPoint(asWritten(point)));
                box.alignWithSurface(toGlobal.transformDirection(Vec3d<double>(normal)), global);
            },
            isSmartHandlerActive());
    }
}

void DefineCamAlignmentTrianglePointBehaviour::processTriangle(std::vector<Vec3f>& points,
                                                               SmartPtr<_3TriangleAlign> visual)
{
    // On an early return the visual is left as it is, here and where there is no navigation
    // control.
    const _3Root* root = m_viewer ? m_viewer->getSceneRoot() : nullptr;
    if (points.size() != 3 || !root)
        return;
    // The normal faces the eye in the frame of the points.
    Vec3f normal;
    computeTriangleNormal(points, normal);
    const Mat4f toView(rootTrafo(*root));
    // Scaled to length one again, since the root's transformation may hold a scale.
    normal = toView.transformDirection(normal).normalized();
    // Changes the caller's vector in place: afterwards it holds view coordinates. The centre below
    // must be taken after this loop to be in the same frame as the normal.
    for (Vec3f& point : points)
        point = toView.transformPoint(point);
    NavigationCtrl* control = m_viewer->getNavigationCtrl();
    if (!control)
        return;
    // The centroid; for three points on a line, their mean.
    const Vec3f centre = (points[0] + points[1] + points[2]) / 3;
    visual->setNormal(normal);
    visual->setBarycenter(centre);
    if (control->alignCamToTriangle(normal, centre) == Result::Ok)
        visual->setVisible(false);
}

// Planes

void AlignViewObjToPickedPointOneClickBehavior::processPlane(Vec3f& normal, Vec3f&, SmartPtr<_3TriangleAlign> visual)
{
    alignViewObjectToPlane(normal);
    visual->setVisible(false);
}

void AlignViewObjToPickedPointOneClickBehavior::alignViewObjectToPlane(const Vec3f& normal)
{
    if (const auto at = surroundingsOf(m_viewer.get())) {
        // The clicked plane is already in view coordinates, so the root's transformation plays no
        // part. The normal also serves unchanged for the comparison with the camera's direction.
        const Vec3d<double> global = inverted(at->host->getTrafoFromGlobal()).transformDirection(Vec3d<double>(normal));
        levelViewObject(*m_viewer, *at, global, normal, alignNormalDirection);
    }
}

void AttachDefaultGridToSurfaceOneClickBehaviour::processPlane(Vec3f& normal, Vec3f& point,
                                                               SmartPtr<_3TriangleAlign> visual)
{
    if (const _3Root* root = m_viewer ? m_viewer->getSceneRoot() : nullptr) {
        // From view back to root, the frame that attachDefaultGrid expects.
        const Mat4d<double> toRoot = inverted(rootTrafo(*root));
        attachDefaultGrid(*m_viewer, Vec3f(toRoot.transformPoint(Vec3d<double>(point))),
                          Vec3f(toRoot.transformDirection(Vec3d<double>(normal))), true);
    }
    visual->setVisible(false);
}

void CreateClippingBoxAttachedToSurfaceOneClickBehaviour::processPlane(Vec3f& normal, Vec3f& point,
                                                                       SmartPtr<_3TriangleAlign> visual)
{
    createClippingBoxAttachedToSurface(normal, point);
    visual->setVisible(false);
}

void CreateClippingBoxAttachedToSurfaceOneClickBehaviour::createClippingBoxAttachedToSurface(const Vec3f& normal,
                                                                                             const Vec3f& point)
{
    if (const auto at = surroundingsOf(m_viewer.get())) {
        const Mat4d<double> toGlobal = inverted(at->host->getTrafoFromGlobal());
        createClippingBoxOnSurface(
            *m_viewer, *at, true,
            [&](Yx::ClippingBox& box) {
                // This overload takes the point first and the normal second, while the one for
                // three points takes the normal first. The normal is scaled to length one after
                // the conversion.
                box.alignWithSurface(toGlobal.transformPoint(asWritten(point)),
                                     toGlobal.transformDirection(Vec3d<double>(normal)).normalized());
            },
            isSmartHandlerActive());
    }
}

void DefineCamAlignmentTrianglePointOneClickBehaviour::processPlane(Vec3f& normal, Vec3f& point,
                                                                    SmartPtr<_3TriangleAlign> visual)
{
    const _3Root* root = m_viewer ? m_viewer->getSceneRoot() : nullptr;
    // Null without a viewer or a root too, so the one test below covers all three cases.
    NavigationCtrl* control = root ? m_viewer->getNavigationCtrl() : nullptr;
    if (!control)
        return;
    visual->setBarycenter(point);
    // Normal and point go to the camera as they came, being in view coordinates already. If the
    // camera cannot be aligned, the visual stays in sight.
    if (control->alignCamToTriangle(normal, point) == Result::Ok)
        visual->setVisible(false);
}

namespace {

/// What each surface tool is called, and what its picks are for.
struct SurfaceTool {
    // One entry serves both ways of picking, so their wording stays the same. The aim has to begin
    // with "to", since the prompt puts it straight after "click on a surface".
    SurfaceToolTitle title;
    const char* aim;

    // For Levelling this gives its one-click title, then ": click on a surface to level by it;
    // Escape ends."
    String oneClickPrompt() const { return String(title.oneClick) + ": click on a surface " + aim + "; Escape ends."; }
    String threePointsTitle() const { return title.threePoints; }
};

constexpr SurfaceTool Levelling{LevelOnSurface, "to level by it"};
constexpr SurfaceTool Looking{LookAtSurface, "to look at it head-on"};
constexpr SurfaceTool Gridding{GridOnSurface, "to lay the grid on it"};
constexpr SurfaceTool Clipping{ClippingBoxOnSurface, "to put a clipping box on it"};

} // namespace

String AlignViewObjToPickedPointOneClickBehavior::prompt() const
{
    return Levelling.oneClickPrompt();
}

String DefineCamAlignmentTrianglePointOneClickBehaviour::prompt() const
{
    return Looking.oneClickPrompt();
}

String AttachDefaultGridToSurfaceOneClickBehaviour::prompt() const
{
    return Gridding.oneClickPrompt();
}

String CreateClippingBoxAttachedToSurfaceOneClickBehaviour::prompt() const
{
    return Clipping.oneClickPrompt();
}

String AlignViewObjToPickedTriangleBehavior::title() const
{
    return Levelling.threePointsTitle();
}

// Only the bare phrase, "to level by it", whereas the one-click prompt() returns a whole sentence
// built around it. The other three-point tools do likewise.
String AlignViewObjToPickedTriangleBehavior::aim() const
{
    return Levelling.aim;
}

String DefineCamAlignmentTrianglePointBehaviour::title() const
{
    return Looking.threePointsTitle();
}

String DefineCamAlignmentTrianglePointBehaviour::aim() const
{
    return Looking.aim;
}

String AttachDefaultGridToSurfacetBehaviour::title() const
{
    return Gridding.threePointsTitle();
}

String AttachDefaultGridToSurfacetBehaviour::aim() const
{
    return Gridding.aim;
}

String CreateClippingBoxAttachedToSurfaceBehaviour::title() const
{
    return Clipping.threePointsTitle();
}

String CreateClippingBoxAttachedToSurfaceBehaviour::aim() const
{
    return Clipping.aim;
}

} // namespace Yx3d
