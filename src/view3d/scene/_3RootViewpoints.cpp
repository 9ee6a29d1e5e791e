/*
 * Lists, creates and activates the viewpoints kept in a special folder of the model's root. They
 * are stored in the model's frame, so makeViewpointData converts a camera's values on the way in
 * and cameraForViewpoint converts them back. activateViewPoint also accepts other objects:
 * cameraForObject can then ask the functions given to registerViewpointFunction, and lookFrom puts
 * the resulting camera into the scene. The registry of these functions is shared by all scenes and
 * guarded by its own mutex, while the folder is read under the model lock.
 */
#include "view3d/scene/_3Root.h"

#include "model/AppInterface.h"
#include "model/Models.h"
#include "model/RootObject.h"
#include "model/Viewpoint.h"
#include "view3d/camera/Camera.h"
#include "view3d/camera/CameraAnimation.h"
#include "view3d/viewer/AllocScene.h"
#include "view3d/viewer/OglViewer.h"

#include <charconv>

namespace Yx3d {
namespace {

using Yx::Message;

struct CameraCreator {
    int priority;
    const YxClass* type;
    _3Root::ViewpointFunction function;
};

struct CameraCreators {
    std::mutex mutex;
    std::vector<CameraCreator> entries; ///< By falling priority, and among equals the newest first.

    // A copy, so that the mutex is free while the functions run and one of them may register
    // another without blocking itself.
    std::vector<CameraCreator> snapshot()
    {
        const std::scoped_lock lock(mutex);
        return entries;
    }
};

CameraCreators& camera_creators()
{
    // Created at the first call, so a registration during static initialisation finds it ready.
    static CameraCreators creators;
    return creators;
}

SmartPtr<Yx::Transform> viewpointFolder(bool create = false)
{
    const auto modelRoot = Yx::Models::theRoot();
    return modelRoot ? modelRoot->getSpecialFolder(Yx::ObjName::Viewpoints, create) : nullptr;
}

// An object's place in this list is its viewpoint index, as getViewPoint and lookFrom use it. The
// lock ends with the call, so an index can be out of date once viewpoints come or go.
Yx::MutableObjectList<Yx::Viewpoint> listViewpoints()
{
    const Yx::AllocMain lock;
    const auto folder = viewpointFolder();
    return folder ? folder->collect<Yx::Viewpoint>() : Yx::MutableObjectList<Yx::Viewpoint>();
}

/// Shows another visitor only the viewpoints of a walk.
class ViewpointFilter : public Yx::ObjectVisitor {
public:
    explicit ViewpointFilter(Yx::ObjectVisitor& inner) : Yx::ObjectVisitor(inner), m_inner(inner) {}

    // Continue rather than SkipChildren, so that the walk still reaches viewpoints below an object
    // that is passed over.
    int visit(Yx::Object* object) override { return admits(object) ? m_inner.visit(object) : Visit::Continue; }
    int visitDone(Yx::Object* object) override { return admits(object) ? m_inner.visitDone(object) : Visit::Continue; }

private:
    bool admits(const Yx::Object* object)
    {
        // The walk counts levels on the filter, not on the inner visitor, so the level has to be
        // copied before the inner visitor is called.
        m_inner.currentLevel = currentLevel;
        return isA<Yx::Viewpoint>(object);
    }

    Yx::ObjectVisitor& m_inner;
};

/// From the model's frame, in which viewpoints are kept, to a scene's.
Mat4d<double> modelToScene(const _3Root& scene)
{
    const auto modelRoot = Yx::Models::theRoot();
    Mat4d<double> matrix = modelRoot ? modelRoot->get(Yx::Transform::Transformation) : Mat4d<double>();
    // Subtracted in double precision, before movePoint narrows to float: a model placed at x =
    // 500000 under a parent translation of 500000 ends up at 0.
    matrix.setTranslation(matrix.getTranslation() - scene.getParentTranslation());
    return matrix;
}

Vec3f movePoint(const Vec3f& point, const Mat4d<double>& matrix)
{
    return Vec3f(matrix.transformPoint(Vec3d<double>(point)));
}

Vec3f turnDirection(const Vec3f& direction, const Mat4d<double>& matrix)
{
    // Normalised again because a scale in the matrix would change the length.
    return Vec3f(matrix.transformDirection(Vec3d<double>(direction)).normalized());
}

/// "Scan007" gives "Scan" and 7. Digits that are too many for a number stay in the prefix.
std::pair<String, size_t> splitTrailingNumber(const String& name)
{
    // For a name of digits alone the search gives npos, and adding 1 wraps it to 0: "007" has an
    // empty prefix and the number 7.
    const size_t start = name.view().find_last_not_of(L"0123456789") + 1;
    const std::string digits = name.substr(start).utf8();
    size_t number = 0;
    // Also taken when there are no digits, as an empty range is an error for from_chars.
    if (std::from_chars(digits.data(), digits.data() + digits.size(), number).ec != std::errc())
        return {name, 0};
    return {name.substr(0, start), number};
}

} // namespace

_3Root::ViewpointFunction _3Root::registerViewpointFunction(const YxClass* type, ViewpointFunction function,
                                                            int priority)
{
    if (!type)
        return nullptr;

    const std::scoped_lock lock(camera_creators().mutex);
    auto& entries = camera_creators().entries;
    ViewpointFunction previous = nullptr;
    if (const auto known = std::ranges::find(entries, type, &CameraCreator::type); known != entries.end()) {
        previous = known->function;
        entries.erase(known);
    }
    // Finds the first entry whose priority is not greater: a new 5 among 9, 5, 5 and 1 goes in
    // directly after the 9.
    entries.insert(std::ranges::lower_bound(entries, priority, std::greater(), &CameraCreator::priority),
                   {priority, type, function});
    return previous;
}

int _3Root::viewpointVisitor(Yx::ObjectVisitor& visitor, Walk walk)
{
    if (visitor.currentLevel > visitor.maxLevel)
        return Visit::SkipChildren;

    const Yx::AllocMain lock;
    if (const auto folder = viewpointFolder()) {
        ViewpointFilter filter(visitor);
        folder->structureVisitor(filter, walk);
        visitor.currentLevel = filter.currentLevel;
    }
    return Visit::Continue;
}

unsigned _3Root::getNumViewPoints()
{
    return unsigned(listViewpoints().size());
}

SmartPtr<Yx::Viewpoint> _3Root::getViewPoint(unsigned index)
{
    const auto viewpoints = listViewpoints();
    return index < viewpoints.size() ? viewpoints[index] : nullptr;
}

SmartPtr<Yx::Viewpoint> _3Root::getViewPoint(const String& name)
{
    for (const auto& viewpoint : listViewpoints()) {
        if (viewpoint->getName() == name)
            return viewpoint;
    }
    return nullptr;
}

// "Scan007" tries "Scan7", then "Scan8", so leading zeros are lost; "Scan" is tried bare before
// "Scan1".
String _3Root::createUniqueViewPointName(const String& base)
{
    for (auto [prefix, number] = splitTrailingNumber(base.isEmpty() ? "ViewPoint" : base);; ++number) {
        String candidate = prefix;
        if (number != 0)
            candidate << number;
        if (!getViewPoint(candidate))
            return candidate;
    }
}

bool _3Root::addViewPoint(SmartPtr<Camera> camera, const String& name)
{
    if (!camera)
        return false;

    camera->setName(createUniqueViewPointName(name));
    m_currentViewPoint = getNumViewPoints() - 1;
    if (const auto folder = viewpointFolder(true)) {
        const auto viewpoint = make<Yx::Viewpoint>();
        viewpoint->setName(camera->getName());
        makeViewpointData(*viewpoint, *camera);

        const String& marker = Yx::AttrNames::key(Yx::AttrName::Marker);
        if (!folder->getAttrByName(marker))
            folder->addAttribute(marker, make<Yx::Attr<String>>(Yx::AttrStrings::key(Message::ViewpointFolder)));
        folder->addChild(viewpoint);
    }
    send(Message::ViewpointChanged);
    return true;
}

void _3Root::makeViewpointData(Yx::Viewpoint& viewpoint, Camera& camera) const
{
    if (!Yx::Models::theRoot())
        return;

    const Mat4d<double> toModel = modelToScene(*this).inverted();
    // The width is taken at distance 1, the distance at which cameraForViewpoint sets it again.
    viewpoint.setData({.position = movePoint(camera.getCamPos(), toModel),
                       .direction = turnDirection(camera.extractCamDir(), toModel),
                       .up = turnDirection(camera.extractCamUpDir(), toModel),
                       .aspect = camera.getAspectRatio(),
                       .width = camera.getWidth(1),
                       .orthographic = isA<OrthoCamera>(&camera)});
}

bool _3Root::activateViewPoint(Yx::Object* object, Yx::ViewerRole role, bool animate)
{
    if (role == Yx::ViewerRole::QuickView || !object)
        return false;
    const auto viewer = retainViewer();
    if (!viewer)
        return lookFrom(object, role);

    // Both this and the render block are created before lookFrom changes the camera. They are
    // destroyed in reverse order after it, so the block on rendering ends before the flight object
    // goes.
    CameraAnimation flight(viewer, true);
    flight.setDuration(animate ? CameraAnimation::DURATION_MEDIUM : 0);
    const BlockRender block(viewer, true);
    return lookFrom(object, role);
}

bool _3Root::lookFrom(Yx::Object* object, Yx::ViewerRole role)
{
    const auto camera = cameraForObject(*object, role);
    if (!camera)
        return false;

    camera->setName(object->getDisplayName());
    setCamera(camera, true, false);
    Yx::theApp()->viewSettingsChanged();

    const auto viewpoints = listViewpoints();
    const auto listed = std::ranges::find(viewpoints, object, &SmartPtr<Yx::Viewpoint>::get);
    // NoIndex whenever the camera came from something other than a listed viewpoint.
    m_currentViewPoint = listed == viewpoints.end() ? NoIndex : unsigned(listed - viewpoints.begin());
    send(Message::ViewpointChanged);
    return true;
}

SmartPtr<Camera> _3Root::cameraForObject(Yx::Object& object, Yx::ViewerRole role)
{
    if (const auto* viewpoint = dynamicCast<Yx::Viewpoint>(&object))
        return cameraForViewpoint(*viewpoint);

    const auto current = getCamera();
    // Duplicated, so that moving the view later does not change the camera object that was chosen.
    if (const auto* other = dynamicCast<Camera>(&object); other && other != current)
        return Yx::duplicateOf(*other);

    // Changes the current camera itself, to look straight down with y up, before the functions
    // below receive it.
    if (current && role == Yx::ViewerRole::Correspondence)
        current->setCamDir({0, 0, -1}, {0, 1, 0});

    SmartPtr<Camera> camera = current;
    auto* node = dynamicCast<_3Object>(&object);
    if (!node || node == current)
        return camera;
    for (const CameraCreator& creator : camera_creators().snapshot()) {
        if (!node->getClassType()->isDerivedFrom(creator.type))
            continue;
        camera = creator.function(node, this, current, role);
        // Null or the current camera does not end the search; a later function may still offer a
        // new one.
        if (camera && camera != current)
            break;
    }
    return camera;
}

SmartPtr<Camera> _3Root::cameraForViewpoint(const Yx::Viewpoint& viewpoint) const
{
    const Yx::ViewpointDataPackage data = viewpoint.getData();
    const auto camera =
        data.orthographic ? SmartPtr<Camera>(make<OrthoCamera>()) : SmartPtr<Camera>(make<PerspCamera>());
    const Mat4d<double> toScene = modelToScene(*this);
    camera->setCamPos(movePoint(data.position, toScene));
    camera->setCamDir(turnDirection(data.direction, toScene), turnDirection(data.up, toScene));
    camera->setAspectRatio(data.aspect);
    camera->setWidth(float(data.width), 1);
    // The viewpoint's data gives no rotation centre, so the present one is kept.
    if (const auto current = getCamera())
        camera->setRotCenter(current->getRotCenter());
    return camera;
}

} // namespace Yx3d
