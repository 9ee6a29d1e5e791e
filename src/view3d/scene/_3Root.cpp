/*
 * Runs one view's scene from its root node: start-up, frame timing, the lights and the lookup of
 * nodes. init resets the view's own attributes, then asks for the camera and adds the first light.
 * For each walk draw3d notes the start and counts the frame if it is a new one; draw3dDone adds
 * what hangs on the camera and closes the timing. Changes to the lights and requests to fit the
 * view only raise m_environmentStale, which drawEnvironment later takes down.
 */
#include "view3d/scene/_3Root.h"

#include "Renderer3D/Draw3dInfo.h"
#include "Renderer3D/Light.h"
#include "base/Time.h"
#include "model/AllocMain.h"
#include "view3d/camera/Camera.h"
#include "view3d/scene/visitors/Draw3dVisitor.h"
#include "view3d/viewer/OglViewer.h"

#include <epoxy/gl.h>

namespace Yx3d {
namespace {

/// What every OpenGL has.
constexpr int MaxLights = 8;
constexpr double FrameRateInterval = 0.5;
/// The share of the newest frame in the average frame time.
constexpr double chTimeWeight = 0.1;

// The two vertical ones lean a little, so that they have a heading.
constexpr Vec3f ViewingDirections[] = {{0, -0.01f, -1}, {-1, 0, 0}, {0, -1, 0}, {0, -1, -1}, {-1, 0, -1},
                                       {0, 0.01f, 1},   {1, 0, 0},  {0, 1, 0},  {0, 1, -1},  {1, 0, -1}};

// A null node matches nothing, so callers can pass the result of a failed cast.
bool mirrors(const _3Object* node, const Yx::Object* object)
{
    return node && node->getCorrespondingYXObject() == object;
}

/// The scene is walked once for each pass of each eye, and for picking.
bool isFirstWalkOfFrame(const Draw3dInfo& info)
{
    // With two passes for each of two eyes, one walk in four counts. Without a visibility manager
    // the pass is not tested.
    const auto visibility = info.getVisibilityManager();
    return (!visibility || visibility->renderOpaqueGeometry()) && !info.getRenderer3D()->isSelectionFrame() &&
           info.getRenderPass() != Draw3dInfo::RenderPass::RightEye;
}

} // namespace

_3Root::_3Root() = default;

_3Root::~_3Root()
{
    // Part of the release may run later. It is handed the camera and its symbol but not this root,
    // which is gone by then.
    releaseCamera(getCamera());
}

void _3Root::init(CreateType type, const Yx::AttrContainer* source)
{
    Base::init(type, source);
    // A copy belongs to another view, which starts afresh.
    attr(CameraPosition).store(CameraPosition.initial);
    for (const auto& key : {CameraMode, ColorMode, UpdatedColor})
        attr(key).store(key.initial);

    // Comes after the reset, because a first camera is built from CameraMode and CameraPosition.
    defineCamera();
    addLight(make<Light>());
}

Result _3Root::readRecord(Yx::ModelInFormat& in, std::string_view keyword)
{
    // A "Dummy" record is accepted and leaves nothing behind.
    return keyword == "Dummy" ? Result::Ok : Base::readRecord(in, keyword);
}

SmartPtr<Yx::Observer> _3Root::inqObserver(const String& name) const
{
    const auto camera = getCamera();
    return camera && camera->getName() == name ? camera : nullptr;
}

CameraView* _3Root::getCameraView() const
{
    return getViewer();
}

void _3Root::setViewer(OglViewer* viewer)
{
    const auto camera = getCamera();
    // Detaching and attaching stay outside the model lock, which covers just the change of the
    // pointer.
    if (OglViewer* old = getViewer())
        old->detachFromCamera(camera);
    {
        // Nodes rely on their view staying while they hold this lock.
        const Yx::AllocMain lock;
        m_viewer = viewer;
    }
    if (viewer)
        viewer->attachToCamera(camera);
}

void _3Root::updateView() const
{
    if (const auto viewer = retainViewer())
        viewer->update(true);
}

_3Object* _3Root::lookupMatchToObject(const Yx::Object* object) const
{
    if (!object)
        return nullptr;

    const Yx::AllocMain lock;
    if (auto* aspect = dynamicCast<_3Object>(object->get3dAspect())) {
        // The object's own aspect may be a node of another view. Then its shared copies are
        // searched for one that stands under this root.
        if (aspect->getParent() && aspect->find3Root() == this)
            return aspect;
        for (const auto& copy : aspect->extractSharedObjects()) {
            if (copy->find3Root() == this && mirrors(copy, object))
                return copy;
        }
    }
    if (object == m_refRootObject) {
        // Goes from the last child to the first, so the last one wins if several mirror the
        // object.
        for (size_t position = getNumChildren(); position-- > 0;) {
            if (const auto child = dynamicCast<_3Object>(getChild(position)); mirrors(child, object))
                return child;
        }
    }
    return mirrors(this, object) ? find3Root() : nullptr;
}

int _3Root::FrameRate::countFrame(double now)
{
    ++frames;
    // Zero means that the clock has not started: the first frame starts it and is not counted. At
    // 60 frames a second the interval is exceeded after 31 frames, and 31 / 0.517 rounds to 60.
    // Until then the previous figure is returned, at first 0.
    if (since == 0) {
        since = now;
        frames = 0;
    } else if (now - since > FrameRateInterval) {
        fps = int(std::lround(frames / (now - since)));
        since = now;
        frames = 0;
    }
    return fps;
}

int _3Root::draw3d(Draw3dInfo& info)
{
    const double now = Time::now();
    // draw3dDone ends the measurement under the same condition, so the two tests must stay alike.
    if (info.getIdleDraw() == 0)
        info.setStartTime(now);
    info.getRenderer3D()->applyDepthStencilState(ZBufMode::Less);
    if (isFirstWalkOfFrame(info))
        info.setFps(m_frameRate.countFrame(now));
    return Base::draw3d(info);
}

int _3Root::draw3dDone(Draw3dInfo& info)
{
    int result = Base::draw3dDone(info);
    if (const auto camera = getCamera()) {
        Draw3dVisitor visitor(info);
        result |= camera->traverseVisitor(visitor, Walk::PreAndDone);
    }
    if (info.getIdleDraw() == 0) {
        const double duration = Time::now() - info.getStartTime(), average = info.getRenderTime();
        // Zero means no average yet, so the first duration is taken whole. Later an average of
        // 0.020 and a frame of 0.030 give 0.021.
        info.setRenderTime(average == 0 ? duration : std::lerp(average, duration, chTimeWeight));
    }
    return result;
}

int _3Root::drawEnvironment(Draw3dInfo& info)
{
    // Cleared first, so that a request that arrives meanwhile is not lost.
    if (!m_environmentStale.exchange(false))
        return Visit::Continue;

    const Vec2i size = info.getViewSize();
    if (getViewer() && size.x != 0 && size.y != 0) {
        glViewport(0, 0, size.x, size.y);
        // Height over width: 800 by 600 gives 0.75. The test for zero above guards the division.
        const double aspectRatio = double(size.y) / size.x;
        if (const auto camera = getCamera(); camera && camera->getAspectRatio() != aspectRatio)
            camera->setAspectRatio(aspectRatio);
    }
    return Visit::Continue;
}

void _3Root::requestUpdateEnvironment(bool redraw)
{
    // Raised before the redraw, so that the frame it causes finds the request.
    m_environmentStale = true;
    if (redraw)
        updateView();
}

bool _3Root::addLight(Light* light)
{
    // Without a gap the search ends at the list's size, and the light is appended. Eight lights
    // without a gap give index 8, which is refused.
    const int index = int(std::ranges::find(m_lights, nullptr, &SmartPtr<Light>::get) - m_lights.begin());
    if (!light || index >= MaxLights)
        return false;

    // Grows the list by one when appending; when a gap is filled the size stays.
    m_lights.resize(std::max(getNumLights(), index + 1));
    m_lights[index] = light;
    light->setLightIndex(index);
    m_environmentStale = true;
    return true;
}

bool _3Root::rmLight(int index)
{
    if (!getLight(index))
        return false;

    m_lights[index].reset();
    // Only the last place is dropped. Elsewhere a gap stays, because the lights behind it have
    // been told their numbers.
    if (index == getNumLights() - 1)
        m_lights.pop_back();
    m_environmentStale = true;
    return true;
}

int _3Root::rmAllLights()
{
    // Gaps are not counted, unlike in getNumLights.
    const auto count = std::ranges::count_if(m_lights, &SmartPtr<Light>::get);
    if (count > 0)
        m_environmentStale = true;
    m_lights.clear();
    return int(count);
}

Light* _3Root::getLight(int index) const
{
    return index >= 0 && index < getNumLights() ? m_lights[index].get() : nullptr;
}

unsigned _3Root::getNumPredefinedViewingDirections()
{
    return std::size(ViewingDirections);
}

Vec3f _3Root::getPredefinedViewingDirection(unsigned index)
{
    // Any index is accepted and wraps round the ten entries: 12 gives entry 2, and even NoIndex
    // gives one, entry 5.
    return ViewingDirections[index % std::size(ViewingDirections)];
}

} // namespace Yx3d
